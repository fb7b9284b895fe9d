// reader.cpp - the tag reader: one open, one positioning, one 128-byte read
#include "reader.h"

#include <string.h>

#include "fileio.h"

// An APEv2 tag of exactly 131 bytes puts the "TAG" of its "APETAGEX" where
// the ID3v1 marker would be. Taking it for a tag would show garbage and let
// a write destroy the APE tag, so only this shape costs a second small read.
static bool isapeheader(rawfile f, int64_t blockstart, const tagblock &block)
{
    if (memcmp(block.marker, "TAGEX", 5) != 0 || blockstart < 3)
        return false;
    char ape[3];
    return rawseekend(f, -(tagsize + 3)) >= 0 && rawread(f, ape, 3) == 3 &&
           memcmp(ape, "APE", 3) == 0;
}

int readtag(const char *path, taginfo &tag)
{
    rawfile f = rawopenread(path);
    if (f == rawnone)
        return -1;
    int64_t start = rawseekend(f, -tagsize);
    if (start < 0) {
        rawclose(f);
        return 0;
    }
    tagblock block;
    // a read cut short (an I/O error, a file that shrank) is no tag
    bool whole = rawread(f, &block, tagsize) == tagsize;
    bool ape = whole && isapeheader(f, start, block);
    rawclose(f);
    if (!whole || ape || !hasmarker(block))
        return 0;
    decodetag(block, tag);
    return 1;
}
