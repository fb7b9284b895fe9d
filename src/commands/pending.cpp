// pending.cpp - the pending tag, and the lock it is taken and changed under
#include "pending.h"

#include <string.h>

#include "../platform/taglock.h"

// Holds the module's one pending tag and copies it out whole under the lock, so that a save works
// on its copy after the lock is released.
pendingfields modulepending;
taginfo &pendingtag = modulepending.tag;
unsigned &pendinggiven = modulepending.given;
unsigned &pendingkept = modulepending.kept;

void lockpending()
{
    locktag();
}

void unlockpending()
{
    unlocktag();
}

void copypending(pendingfields &to, const pendingfields *from)
{
    bool module = from == NULL;
    if (module) {
        locktag();
        from = &modulepending;
    }
    to.tag = from->tag;
    to.given = from->given;
    to.kept = from->kept;
    for (int k = 0; k < fieldcount; k++) {
        // No zero byte is copied and the rest of the text stays as it was, so readers must go by
        // length.
        to.full[k].length = from->full[k].length;
        memcpy(to.full[k].text, from->full[k].text, from->full[k].length);
    }
    if (module)
        unlocktag();
}
