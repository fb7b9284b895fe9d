// header.h - an ASF (WMA) file's header object: the content descriptions players show
#pragma once

#include "../fields/audioprops.h"
#include "../fields/texttags.h"
#include "../platform/fileview.h"

// Reads the header object of the ASF file the view v reads (to the file's end)
// into t, named "ASF": from the content description its title, author (the
// artist) and description (the comment); from the extended content description
// WM/AlbumTitle, WM/Year, WM/TrackNumber (or the older, 0-based WM/Track),
// WM/Genre, WM/AlbumArtist and WM/PartOfSet, as UTF-16 text or, for the
// numbers, as a number of 16, 32 or 64 bits. Text is converted to UTF-8 (a lone
// surrogate as U+FFFD). Every other object and attribute is passed over by its
// size. found is set where the header holds either description.
void readasftags(fileview &v, texttags &t);

// Reads the audio of the ASF file v reads into p: the length of the file
// properties' play duration less the preroll, the channels, the rate and the
// bitrate of the first audio stream's format. Returns 1, or 0 where the header
// holds no file properties or no audio stream.
int readasfaudio(fileview &v, audioprops &p);
