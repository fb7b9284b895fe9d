// chunks.h - the chunks of a WAV (RIFF) or AIFF (FORM) file: where its ID3 chunk lies
#pragma once

#include <stdint.h>

#include "../fields/audioprops.h"
#include "../platform/fileio.h"

// The chunk sizes' order: RIFF's little-endian, FORM's big-endian.
enum chunkorder { chunkslittle, chunksbig };

// Finds the "id3 " or "ID3 " chunk among the chunks of the file f (size
// bytes) after its 12-byte header, walked by their sizes (each padded to
// an even length), unread. Returns the offset of its content, *length its
// bytes (within the file), or -1 where there is none.
int64_t findid3chunk(rawfile f, int64_t size, chunkorder order, int64_t *length);

// Reads the audio of the WAV (chunkslittle) or AIFF file f (size bytes)
// into p: the channels and the rate of its "fmt " or "COMM" chunk, the
// length of COMM's frames or of the data chunk's bytes over fmt's bytes a
// second, the bitrate that rate gives. Returns 1, or 0 without that chunk.
int readchunkaudio(rawfile f, int64_t size, chunkorder order, audioprops &p);
