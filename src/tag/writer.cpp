// writer.cpp - the tag writer: replace the last 128 bytes, or append
#include "writer.h"

#include "fileio.h"
#include "reader.h"

// The reader's answer came through an open of its own. A file replaced at
// that path since may end in audio where the old one had its tag, so the
// handle that writes reads the block again, keeps it in old and checks its
// marker before overwriting anything.
static bool stillmarked(rawfile f, int64_t pos, tagblock &old)
{
    return rawread(f, &old, tagsize) == tagsize && hasmarker(old) && rawseekend(f, -tagsize) == pos;
}

// Puts back what a short write disturbed: an appended block is cut off, a
// replaced one gets its old bytes again, exactly as they were read.
static void undowrite(rawfile f, int present, int64_t pos, const tagblock &old)
{
    if (!present)
        rawtruncate(f, pos);
    else if (rawseekend(f, -tagsize) == pos)
        rawwrite(f, &old, tagsize);
}

int writetag(const char *path, taginfo tag)
{
    taginfo scratch;
    int present = readtag(path, scratch);
    // a file that cannot even be read is not created behind the script's back
    if (present < 0)
        return 0;
    rawfile f = rawopenwrite(path);
    if (f == rawnone)
        return 0;
    tagblock old;
    int64_t pos = rawseekend(f, present ? -tagsize : 0);
    if (pos < 0 || (present && !stillmarked(f, pos, old))) {
        rawclose(f);
        return 0;
    }
    tagblock block;
    buildtag(tag, block);
    int put = rawwrite(f, &block, tagsize);
    if (put != tagsize) {
        if (put > 0)
            undowrite(f, present, pos, old);
        rawclose(f);
        return 0;
    }
    return rawclose(f) == 0 ? 1 : 0;
}
