// reader.h - finding and decoding the ID3v1 block at the end of a file
#pragma once

#include "../platform/fileio.h"
#include "taginfo.h"

// The reader's three answers.
enum tagstatus {
    tagfound = 1,     // the file ends in a block; it has been decoded
    tagabsent = 0,    // the file opened but carries no block
    tagunopened = -1, // the file cannot be opened for reading
    tagunread = -2    // the system refused to position the file or to read its end
};

// Reads the ID3v1 block in the last 128 bytes of the file path names into
// tag. Returns tagfound if the file ends in a block
// (marker in any case); tagabsent if it opened but is shorter than 128
// bytes, lacks the marker, or ends in an APEv2 header whose "TAG" only looks
// like the marker; tagunread if the system refused to position it or could
// not deliver all 128 bytes; tagunopened if it cannot be opened for reading
// (rawlasterror says why). On every answer but tagfound tag is
// unspecified. The file is never written and is closed again on every path.
tagstatus readtag(const pathname &path, taginfo &tag);

// The reader's rules on a file that is already open: positions f 128 bytes
// before its end and reads the block there into block. Returns tagfound
// with *start set to the block's position; tagabsent where the file is
// shorter than a block (*start is then seekbeforestart) or its last 128
// bytes hold no block; tagunread where the system refused the positioning
// or delivered fewer than 128 bytes, so that nothing is known of the end
// (*start is then the position, or seekrefused). Where f is left
// positioned is unspecified: a caller positions it again before it writes.
tagstatus findblock(rawfile f, tagblock &block, int64_t *start);

// The bytes findblockafter reads before the last 128: an APEv2 footer's.
constexpr int blockbefore = 32;

// findblock, reading the blockbefore bytes before the last 128 in the same
// read where the file holds them: *before then says how many of them are at
// before[blockbefore - *before] on (0 for a file shorter than 160 bytes).
tagstatus findblockafter(rawfile f, tagblock &block, int64_t *start, unsigned char *before,
                         int *beforelength);
