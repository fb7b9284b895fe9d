// tagscmd.cpp - the tags command
#include "tagscmd.h"

#include <string.h>

#include "failure.h"
#include "readcmd.h"
#include "shown.h"

// The reply's bytes at most, its end included: the smallest buffer a
// client gives, and what a disc's number (9 digits) and "NULL" take.
constexpr int tagsreplymax = 900;
constexpr int discroom = 9;

void tagscommand(char *data, textmode mode)
{
    notefailure(failnone); // a success leaves no failure for why to tell
    shownfile s;
    if (!readshown(pathof(data, mode), mode, s)) {
        strcpy(data, "E:NO_TAG");
        return;
    }
    // the path in data has been used; the reply goes over it, field by field
    char *words = putshown(s, 0, classicfieldcount, data, mode);
    // the tags found, then the fields past the list
    size_t n = strlen(s.tags);
    memcpy(words, s.tags, n);
    words += n;
    *words++ = fieldseparator;
    // the album artist takes what the smallest buffer has left beside the
    // disc, which a number fills (cut at tagstextmax as the others are)
    int left = static_cast<int>(tagsreplymax - (words - data)) - (discroom + 2);
    words =
        putshownfield(s, fieldalbumartist, left < tagstextmax ? left : tagstextmax, words, mode);
    words = putshownfield(s, fielddisc, 0, words, mode);
    words[-1] = 0;
}
