// writer.cpp - the tag writer: one handle looks, then replaces, appends or cuts
#include "writer.h"

#include <string.h>

#include "reader.h"

// Puts back what a short write disturbed: an appended block is cut off, a
// replaced one gets its old bytes again, exactly as they were read. Returns
// false where the system refuses that too: there is nothing left to try.
static bool undowrite(rawfile f, tagstatus present, int64_t pos, const tagblock &old)
{
    if (present != tagfound)
        return rawtruncate(f, pos) == 0;
    return rawseekend(f, -tagsize) == pos && rawwrite(f, &old, tagsize) == tagsize;
}

// Closes f; a close that fails turns a result of done into writeunclosed.
static writeresult finish(rawfile f, writeresult result)
{
    if (rawclose(f) != 0 && result == writedone)
        return writeunclosed;
    return result;
}

// Opens the file for writing and looks at its end. Returns writedone with
// the file in *f, what findblock found in *present, *old and *start, and
// the position to write at, taken again from the end, in *pos; or the
// failure, with the file closed again.
static writeresult openend(const pathname &path, rawfile *f, tagstatus *present, tagblock *old,
                           int64_t *start, int64_t *pos)
{
    *f = rawopenwrite(path);
    if (*f == rawnone)
        return writeunopened;
    *present = findblock(*f, *old, start);
    if (*present == tagunread)
        return finish(*f, writeunread);
    // the position is taken again from the end: a file that another program
    // grew since the look is refused rather than written into its new bytes
    *pos = rawseekend(*f, *present == tagfound ? -tagsize : 0);
    int64_t expected = *present == tagfound ? *start : *start + tagsize;
    if (*pos < 0)
        return finish(*f, writeunread);
    if (*start >= 0 && *pos != expected)
        return finish(*f, writemoved);
    return writedone;
}

writeresult writetag(const pathname &path, const taginfo &tag, bool keepalbum)
{
    rawfile f;
    tagstatus present;
    tagblock old, block;
    int64_t start, pos;
    writeresult opened = openend(path, &f, &present, &old, &start, &pos);
    if (opened != writedone)
        return opened;
    buildtag(tag, block);
    if (present == tagfound && keepalbum)
        memcpy(block.album, old.album, sizeof block.album);
    int put = rawwrite(f, &block, tagsize);
    if (put != tagsize) {
        bool undone = put <= 0 || undowrite(f, present, pos, old);
        return finish(f, undone ? writerefused : writeleftpart);
    }
    return finish(f, writedone);
}

writeresult removetag(const pathname &path)
{
    rawfile f;
    tagstatus present;
    tagblock old;
    int64_t start, pos;
    writeresult opened = openend(path, &f, &present, &old, &start, &pos);
    if (opened != writedone)
        return opened;
    if (present != tagfound)
        return finish(f, writenoblock);
    if (rawtruncate(f, start) != 0)
        return finish(f, writerefused);
    return finish(f, writedone);
}
