// taglock_win32.cpp - the pending tag's lock on Windows
#include "taglock.h"

#include <windows.h>

// a slim reader/writer lock is a zero-initialised word: nothing to create at
// attach, nothing to release at detach
static SRWLOCK taglockword = SRWLOCK_INIT;

void locktag()
{
    AcquireSRWLockExclusive(&taglockword);
}

void unlocktag()
{
    ReleaseSRWLockExclusive(&taglockword);
}
