// stream.h - a FLAC stream's metadata blocks: the Vorbis comment players show
#pragma once

#include "../fields/audioprops.h"
#include "../fields/texttags.h"
#include "../platform/fileview.h"

// Reads the Vorbis comment of the FLAC stream whose "fLaC" begins at offset
// start of the file the view v reads (0, or past an ID3v2 tag; the view's end
// the file's size) into t, named "FLAC": the metadata blocks walked by their
// headers, the VORBIS_COMMENT block read (see comment.h), every other block
// passed over by its length unread. found stays false without that block.
void readflactags(fileview &v, int64_t start, texttags &t);

// Reads the audio of the FLAC stream at start of the file v reads into p from
// STREAMINFO: the rate, the channels, the length of its total samples (0 where
// it does not say), the bitrate of the bytes after the metadata blocks. Returns
// 1, or 0 where it holds no STREAMINFO.
int readflacaudio(fileview &v, int64_t start, audioprops &p);
