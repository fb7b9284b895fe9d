// windowpool.cpp - the windows kept for the calls that run at once
#include "windowpool.h"

#include <stdlib.h>

#include <atomic>

// Most clients call from one thread, and a $dllcall or two beside it; a call
// that finds every kept window taken has one of its own from the heap.
constexpr int poolsize = 4;
static unsigned char pool[poolsize][poolwindow];
static std::atomic<bool> taken[poolsize];

unsigned char *takewindow()
{
    for (int i = 0; i < poolsize; i++) {
        bool expected = false;
        if (taken[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
            return pool[i];
    }
    return static_cast<unsigned char *>(malloc(poolwindow));
}

void givewindow(unsigned char *w)
{
    for (int i = 0; i < poolsize; i++) {
        if (w == pool[i]) {
            taken[i].store(false, std::memory_order_release);
            return;
        }
    }
    free(w);
}
