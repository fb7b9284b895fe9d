// chunks.h - the chunks of a WAV (RIFF) or AIFF (FORM) file: where its ID3 chunk lies
#pragma once

#include <stdint.h>

#include "../fields/audioprops.h"
#include "../platform/fileview.h"

// The chunk sizes' order: RIFF's little-endian, FORM's big-endian.
enum chunkorder { chunkslittle, chunksbig };

// Finds the "id3 " or "ID3 " chunk among the chunks of the file the view v
// reads (to the file's end) after its 12-byte header, walked by their sizes (each padded to
// an even length), unread. Returns the offset of its content, *length its
// bytes (within the file), or -1 where there is none.
int64_t findid3chunk(fileview &v, chunkorder order, int64_t *length);

// Reads the audio of the WAV (chunkslittle) or AIFF file v reads into p: the
// channels and the rate of its "fmt " or "COMM" chunk, the length of COMM's
// frames or of the data chunk's bytes over fmt's bytes a second, the bitrate
// that rate gives. Returns 1, or 0 without that chunk.
int readchunkaudio(fileview &v, chunkorder order, audioprops &p);
