// windowpool.cpp - the windows kept for the calls that run at once
#include "windowpool.h"

#include "slotpool.h"

constexpr int poolsize = 4;
constexpr int windowsize = poolwindow + windowlead;
static unsigned char windows[poolsize * windowsize];
static std::atomic<bool> taken[poolsize];
static const slotpool pool = {windows, taken, poolsize, windowsize};

unsigned char *takewindow()
{
    return static_cast<unsigned char *>(takeslot(pool));
}

void givewindow(unsigned char *w)
{
    giveslot(pool, w);
}
