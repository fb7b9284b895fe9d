// threadslot_posix.cpp - the number of each thread, in the C++ runtime's thread storage
#include "threadslot.h"

static thread_local unsigned slotvalue;

void setthreadslot(unsigned value)
{
    slotvalue = value;
}

unsigned threadslot()
{
    return slotvalue;
}

void releasethreadslot() {}
