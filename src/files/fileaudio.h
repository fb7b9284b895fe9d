// fileaudio.h - the audio of a file of any kind a player plays, found from its bytes
#pragma once

#include "../fields/audioprops.h"
#include "../platform/fileio.h"

// Reads what the file f (just opened) is (see filetags.h) and its audio's
// properties into p: an MP3's from its frames between its tags (see
// mp3layout.h and audio.h), the others' from their headers. Returns 1, 0
// where it holds no audio it knows, or -1 where it cannot be read.
int readfileaudio(rawfile f, audioprops &p);
