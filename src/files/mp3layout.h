// mp3layout.h - where the audio of an MP3 file lies between the tags around it
#pragma once

#include <stdint.h>

#include "../mpeg/audio.h"
#include "../platform/fileio.h"

// The audio's bytes: from start up to end.
struct mp3span {
    int64_t start; // past the ID3v2 tags at the start (and a v2.4 tag's footer)
    int64_t end;   // before the APEv2 tag, the Lyrics3 block and the ID3v1 block at the end
    int64_t size;  // the file's
};

// Finds the audio of the file f: the ID3v2 tags one after another at its
// start, then at its end the ID3v1 block and, before it in either order,
// an APEv2 tag and a Lyrics3 block. Reads the first 10 bytes of each
// ID3v2 tag and the end of the file (one read of its last 8 KiB, and one
// more for each footer further back). Returns 1, 0 where the tags leave
// no audio (end <= start), or -1 where the file cannot be read.
int mp3audiospan(rawfile f, mp3span *s);

// Reads the audio of the MP3 file f (see mp3audiospan and readmpegaudio in
// audio.h) into *a. Returns 1, 0 where the file holds no MPEG audio, or -1
// where it cannot be read.
int mp3audio(rawfile f, mpegaudio *a);
