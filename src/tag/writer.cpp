// writer.cpp - the tag writer: one handle looks, then replaces, appends or cuts
#include "writer.h"

#include <string.h>

#include "../platform/rewrite.h"
#include "reader.h"

// Closes f; a close that fails turns a result of done into writeunclosed.
static writeresult finish(rawfile f, writeresult result)
{
    if (rawclose(f) != 0 && result == writedone)
        return writeunclosed;
    return result;
}

writeresult findplace(rawfile f, blockplace *place)
{
    int64_t start;
    unsigned char end[blockbefore];
    int got;
    place->present = findblockafter(f, place->old, &start, end, &got);
    if (place->present == tagunread)
        return writeunread;
    // the bytes before the block, or the end's last 32 where there is none
    // (the look read them into old)
    const unsigned char *last = reinterpret_cast<const unsigned char *>(&place->old);
    bool found = place->present == tagfound;
    place->beforelength = found ? got : start >= 0 ? blockbefore : 0;
    if (place->beforelength)
        memcpy(place->before, found ? end : last + tagsize - blockbefore, blockbefore);
    // the position is taken again from the end: a file that another program
    // grew since the look is refused rather than written into its new bytes
    place->pos = rawseekend(f, place->present == tagfound ? -tagsize : 0);
    int64_t expected = place->present == tagfound ? start : start + tagsize;
    if (place->pos < 0)
        return writeunread;
    if (start >= 0 && place->pos != expected)
        return writemoved;
    return writedone;
}

void placedblock(const blockplace &place, const taginfo &tag, bool keepalbum, tagblock &block)
{
    buildtag(tag, block);
    if (place.present == tagfound && keepalbum)
        memcpy(block.album, place.old.album, sizeof block.album);
}

writeresult putblock(rawfile f, const blockplace &place, const tagblock &block)
{
    // an appended block is cut off again, a replaced one written back
    rewritetail tail = {place.pos, reinterpret_cast<const unsigned char *>(&place.old),
                        place.present == tagfound ? tagsize : 0,
                        reinterpret_cast<const unsigned char *>(&block), tagsize};
    rewriteresult r = rewriteput(f, tail);
    return r == rewritedone ? writedone : r == rewriterefused ? writerefused : writeleftpart;
}

writeresult writeopentag(rawfile f, const taginfo &tag, bool keepalbum)
{
    blockplace place;
    writeresult found = findplace(f, &place);
    if (found != writedone)
        return finish(f, found);
    tagblock block;
    placedblock(place, tag, keepalbum, block);
    return finish(f, putblock(f, place, block));
}

writeresult removeopentag(rawfile f)
{
    blockplace place;
    writeresult found = findplace(f, &place);
    if (found != writedone)
        return finish(f, found);
    if (place.present != tagfound)
        return finish(f, writenoblock);
    if (rawtruncate(f, place.pos) != 0)
        return finish(f, writerefused);
    return finish(f, writedone);
}

writeresult writetag(const pathname &path, const taginfo &tag, bool keepalbum)
{
    rawfile f = rawopenwrite(path);
    return f == rawnone ? writeunopened : writeopentag(f, tag, keepalbum);
}

writeresult removetag(const pathname &path)
{
    rawfile f = rawopenwrite(path);
    return f == rawnone ? writeunopened : removeopentag(f);
}
