// slotpool.h - a few blocks kept for the calls that run at once, the heap past them
#pragma once

#include <stddef.h>

#include <atomic>

// Most clients call from one thread, and a $dllcall or two beside it: a
// pool of count blocks of size bytes each at blocks, each taken where its
// flag in taken is, serves them all without the heap.
struct slotpool {
    unsigned char *blocks;
    std::atomic<bool> *taken;
    int count;
    size_t size;
};

// Returns a block of the pool's size for this call: one of the pool's,
// else one from the heap; NULL where the heap has none. Never two calls
// the same block.
void *takeslot(const slotpool &pool);

// Gives back a block that takeslot returned (NULL is ignored).
void giveslot(const slotpool &pool, void *block);
