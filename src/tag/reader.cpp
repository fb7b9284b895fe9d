// reader.cpp - the tag reader: one open, one positioning, one 128-byte read
#include "reader.h"

#include <string.h>

// The eight bytes that begin an APEv2 header and an APEv2 footer alike.
static const char apepreamble[] = "APETAGEX";

// An APEv2 tag of exactly 131 bytes puts the "TAG" of its "APETAGEX" where
// the ID3v1 marker would be. Taking it for a tag would show garbage and let
// a write destroy the APE tag, so only this shape costs a second small read.
static bool isapeheader(rawfile f, const tagblock &block)
{
    const char *bytes = reinterpret_cast<const char *>(&block);
    if (memcmp(bytes, apepreamble + 3, 5) != 0)
        return false;
    char ape[3];
    // a file of 128 bytes cannot be positioned 131 before its end
    return rawseekend(f, -(tagsize + 3)) >= 0 && rawread(f, ape, 3) == 3 &&
           memcmp(ape, apepreamble, 3) == 0;
}

tagstatus findblock(rawfile f, tagblock &block, int64_t *start)
{
    *start = rawseekend(f, -tagsize);
    if (*start == seekbeforestart)
        return tagabsent;
    // a refusal or a read cut short (an I/O error, a file that shrank) says
    // nothing of the end: a writer that took it for no tag would add a second
    if (*start < 0 || rawread(f, &block, tagsize) != tagsize)
        return tagunread;
    if (!hasmarker(block) || isapeheader(f, block))
        return tagabsent;
    return tagfound;
}

tagstatus findblockafter(rawfile f, tagblock &block, int64_t *start, unsigned char *before,
                         int *beforelength)
{
    *beforelength = 0;
    unsigned char end[blockbefore + tagsize];
    int64_t at = rawseekend(f, -static_cast<int64_t>(sizeof end));
    if (at == seekbeforestart)
        return findblock(f, block, start);
    if (at < 0 || rawread(f, end, sizeof end) != static_cast<int>(sizeof end)) {
        *start = at < 0 ? at : at + blockbefore;
        return tagunread;
    }
    *start = at + blockbefore;
    memcpy(before, end, blockbefore);
    *beforelength = blockbefore;
    memcpy(&block, end + blockbefore, tagsize);
    // an APEv2 header of 131 bytes puts its "TAG" where the marker would be
    if (!hasmarker(block) || memcmp(end + blockbefore - 3, apepreamble, 8) == 0)
        return tagabsent;
    return tagfound;
}

tagstatus readtag(const pathname &path, taginfo &tag)
{
    rawfile f = rawopenread(path);
    if (f == rawnone)
        return tagunopened;
    tagblock block;
    int64_t start;
    tagstatus status = findblock(f, block, &start);
    rawclose(f);
    if (status == tagfound)
        decodetag(block, tag);
    return status;
}
