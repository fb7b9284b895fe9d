// writer.cpp - the tag writer: replace the last 128 bytes, or append
#include "writer.h"

#include "fileio.h"
#include "reader.h"

// Puts back what a short write disturbed: an appended block is cut off, a
// replaced one gets the old block's bytes again (its marker in capitals,
// the only detail the decoded record does not keep).
static void undowrite(rawfile f, int present, int64_t pos, const taginfo &old)
{
    if (!present) {
        rawtruncate(f, pos);
        return;
    }
    tagblock block;
    buildtag(old, block);
    if (rawseekend(f, -tagsize) == pos)
        rawwrite(f, &block, tagsize);
}

// The reader's answer came through an open of its own. A file replaced at
// that path since may end in audio where the old one had its tag, so the
// handle that writes checks the marker again before overwriting anything.
static bool stillmarked(rawfile f, int64_t pos)
{
    tagblock now;
    return rawread(f, &now, tagsize) == tagsize && hasmarker(now) && rawseekend(f, -tagsize) == pos;
}

int writetag(const char *path, taginfo tag)
{
    taginfo old;
    int present = readtag(path, old);
    // a file that cannot even be read is not created behind the script's back
    if (present < 0)
        return 0;
    rawfile f = rawopenwrite(path);
    if (f == rawnone)
        return 0;
    int64_t pos = rawseekend(f, present ? -tagsize : 0);
    if (pos < 0 || (present && !stillmarked(f, pos))) {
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
