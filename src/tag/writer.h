// writer.h - storing a tag record as the ID3v1 block at the end of a file
#pragma once

#include "taginfo.h"

// Writes tag as an ID3v1 block at the end of the existing file at path:
// over its last 128 bytes if the reader finds a block there, appended
// otherwise. No other byte of the file changes. Returns 1 when all 128
// bytes were written and the file closed without error; 0 if the file
// cannot be read or opened for writing (a missing file is not created), or
// cannot be positioned, or no longer ends in a block when the writer opens
// it (it was replaced after the reader looked), or the write or close
// failed. A write that stops part-way is undone (an appended block cut off
// again, a replaced block written back), so a failure leaves no partial
// block.
int writetag(const char *path, taginfo tag);
