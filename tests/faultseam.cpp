// faultseam.cpp - close() that fails on demand, through the linker's --wrap
#include "faultseam.h"

#include <errno.h>

extern "C" int __real_close(int fd);

static bool closefails;

void failnextclose()
{
    closefails = true;
}

extern "C" int __wrap_close(int fd)
{
    int rc = __real_close(fd);
    if (closefails && rc == 0) {
        closefails = false;
        errno = EIO;
        return -1;
    }
    return rc;
}
