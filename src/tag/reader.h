// reader.h - finding and decoding the ID3v1 block at the end of a file
#pragma once

#include "taginfo.h"

// Reads the ID3v1 block in the last 128 bytes of the file at path into tag.
// Returns 1 if the file ends in a block (marker in any case), 0 if it opened
// but is shorter than 128 bytes, lacks the marker, ends in an APEv2 header
// whose "TAG" only looks like the marker, or could not deliver all 128
// bytes; -1 if it cannot be opened for reading. On 0 and -1 tag is
// unspecified. The file is never written and is closed again on every path.
int readtag(const char *path, taginfo &tag);
