// windowpool.cpp - the windows kept for the calls that run at once
#include "windowpool.h"

#include "slotpool.h"

constexpr int poolsize = 4;
static unsigned char windows[poolsize * poolwindow];
static std::atomic<bool> taken[poolsize];
static const slotpool pool = {windows, taken, poolsize, poolwindow};

unsigned char *takewindow()
{
    return static_cast<unsigned char *>(takeslot(pool));
}

void givewindow(unsigned char *w)
{
    giveslot(pool, w);
}
