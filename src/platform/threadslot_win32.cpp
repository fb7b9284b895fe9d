// threadslot_win32.cpp - the number of each thread, in a thread-local slot of Windows
#include "threadslot.h"

#include <windows.h>

#include <stdint.h>

// The slot, taken at the first use: nothing of the module's own runs when it
// is loaded. Two threads that meet there both take one, and the one that
// loses gives its own back.
static volatile LONG slot = static_cast<LONG>(TLS_OUT_OF_INDEXES);

static DWORD slotindex(bool take)
{
    DWORD index = static_cast<DWORD>(slot);
    if (index != TLS_OUT_OF_INDEXES || !take)
        return index;
    DWORD mine = TlsAlloc();
    if (mine == TLS_OUT_OF_INDEXES)
        return mine;
    LONG was = InterlockedCompareExchange(&slot, static_cast<LONG>(mine),
                                          static_cast<LONG>(TLS_OUT_OF_INDEXES));
    if (was == static_cast<LONG>(TLS_OUT_OF_INDEXES))
        return mine;
    TlsFree(mine);
    return static_cast<DWORD>(was);
}

void setthreadslot(unsigned value)
{
    DWORD index = slotindex(true);
    if (index != TLS_OUT_OF_INDEXES)
        TlsSetValue(index, reinterpret_cast<void *>(static_cast<uintptr_t>(value)));
}

unsigned threadslot()
{
    DWORD index = slotindex(false);
    if (index == TLS_OUT_OF_INDEXES)
        return 0;
    // TlsGetValue sets the last error; the caller's is kept
    DWORD error = GetLastError();
    unsigned value = static_cast<unsigned>(reinterpret_cast<uintptr_t>(TlsGetValue(index)));
    SetLastError(error);
    return value;
}

void releasethreadslot()
{
    LONG index = InterlockedExchange(&slot, static_cast<LONG>(TLS_OUT_OF_INDEXES));
    if (index != static_cast<LONG>(TLS_OUT_OF_INDEXES))
        TlsFree(static_cast<DWORD>(index));
}
