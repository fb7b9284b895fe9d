// taglock_posix.cpp - the pending tag's lock on POSIX systems
#include "taglock.h"

#include <pthread.h>

static pthread_mutex_t tagmutex = PTHREAD_MUTEX_INITIALIZER;

void locktag()
{
    pthread_mutex_lock(&tagmutex);
}

void unlocktag()
{
    pthread_mutex_unlock(&tagmutex);
}
