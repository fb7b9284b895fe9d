// writer.cpp - the tag writer: one handle looks, then replaces or appends
#include "writer.h"

#include <string.h>

#include "reader.h"

// Puts back what a short write disturbed: an appended block is cut off, a
// replaced one gets its old bytes again, exactly as they were read. Where the
// system refuses that too there is nothing left to try: the caller reports
// the failure it already has.
static void undowrite(rawfile f, tagstatus present, int64_t pos, const tagblock &old)
{
    if (present != tagfound)
        rawtruncate(f, pos);
    else if (rawseekend(f, -tagsize) == pos)
        rawwrite(f, &old, tagsize);
}

bool writetag(const pathname &path, const taginfo &tag)
{
    rawfile f = rawopenwrite(path);
    if (f == rawnone)
        return false;
    tagblock old, block;
    int64_t start;
    tagstatus present = findblock(f, old, &start);
    if (present == tagunread) {
        rawclose(f);
        return false;
    }
    // the position is taken again from the end: a file that another program
    // grew since the look is refused rather than written into its new bytes
    int64_t pos = rawseekend(f, present == tagfound ? -tagsize : 0);
    int64_t expected = present == tagfound ? start : start + tagsize;
    if (pos < 0 || (start >= 0 && pos != expected)) {
        rawclose(f);
        return false;
    }
    buildtag(tag, block);
    // an album no command can set would otherwise be lost on every retag
    if (present == tagfound)
        memcpy(block.album, old.album, sizeof block.album);
    int put = rawwrite(f, &block, tagsize);
    if (put != tagsize) {
        if (put > 0)
            undowrite(f, present, pos, old);
        rawclose(f);
        return false;
    }
    return rawclose(f) == 0;
}
