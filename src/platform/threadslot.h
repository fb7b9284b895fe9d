// threadslot.h - one number kept for each thread, for the reason of its last failure
#pragma once

// Sets this thread's number. Where the system has no room left for it
// (Windows' thread-local slots can run out), the number is not kept.
void setthreadslot(unsigned value);

// Returns this thread's number: 0 until the thread sets one.
unsigned threadslot();

// Gives the slot back to the system. Only for a module being unloaded, when
// no call runs any more: a client that loads and unloads the DLL again and
// again would otherwise use up the process's slots.
void releasethreadslot();
