// slotpool.cpp - blocks taken from a pool, the heap past it
#include "slotpool.h"

#include <stdlib.h>

void *takeslot(const slotpool &p)
{
    for (int i = 0; i < p.count; i++) {
        bool expected = false;
        // The acquire pairs with giveslot's release, so the last holder has finished with the
        // block before this call gets it.
        if (p.taken[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
            return p.blocks + i * p.size;
    }
    return malloc(p.size);
}

void giveslot(const slotpool &p, void *block)
{
    unsigned char *b = static_cast<unsigned char *>(block);
    // The address alone tells whose block it is; NULL falls through to free, which ignores it.
    if (b >= p.blocks && b < p.blocks + p.count * p.size) {
        p.taken[(b - p.blocks) / p.size].store(false, std::memory_order_release);
        return;
    }
    free(block);
}
