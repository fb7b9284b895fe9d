// pending.cpp - the pending tag, and the lock it is taken and changed under
#include "pending.h"

#include <string.h>

#include "../platform/taglock.h"

taginfo pendingtag;
unsigned pendinggiven;
fulltext pendingfull[v2fieldcount];
unsigned pendingkept;

void lockpending()
{
    locktag();
}

void unlockpending()
{
    unlocktag();
}

void copypending(taginfo &tag, unsigned &given, unsigned &kept, fulltext *full)
{
    locktag();
    tag = pendingtag;
    given = pendinggiven;
    kept = pendingkept;
    for (int k = 0; full && k < v2fieldcount; k++) {
        full[k].length = pendingfull[k].length;
        memcpy(full[k].text, pendingfull[k].text, pendingfull[k].length);
    }
    unlocktag();
}
