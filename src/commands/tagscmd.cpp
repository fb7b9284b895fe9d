// tagscmd.cpp - the tags command
#include "tagscmd.h"

#include <string.h>

#include "failure.h"
#include "shown.h"

void tagscommand(char *data, textmode mode)
{
    notefailure(failnone); // a success leaves no failure for why to tell
    shownfile s;
    if (!readshown(pathof(data, mode), mode, s)) {
        strcpy(data, "E:NO_TAG");
        return;
    }
    // the path in data has been used; the reply goes over it, field by field
    char *words = putshown(s, v2fieldcount, data, mode);
    // the tags found, where the comment's separator left room
    if (s.v2major) {
        memcpy(words, "ID3v2.", 6);
        words[6] = static_cast<char>('0' + s.v2major);
        words += 7;
    }
    if (s.hasblock) {
        if (s.v2major)
            *words++ = '+';
        memcpy(words, "ID3v1", 5);
        words += 5;
    }
    *words = 0;
}
