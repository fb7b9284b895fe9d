// faultseam.cpp - close() that fails and read() that lets a file grow, through the linker's --wrap
#include "faultseam.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

extern "C" int __real_close(int fd);
extern "C" ssize_t __real_read(int fd, void *buf, size_t n);

static bool closefails;
static std::string growpath, growbytes;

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

void growonnextread(const char *path, const char *bytes, int n)
{
    growpath = path;
    growbytes.assign(bytes, n);
}

extern "C" ssize_t __wrap_read(int fd, void *buf, size_t n)
{
    ssize_t got = __real_read(fd, buf, n);
    if (!growpath.empty()) {
        int other = open(growpath.c_str(), O_WRONLY | O_APPEND);
        growpath.clear();
        if (other >= 0) {
            if (write(other, growbytes.data(), growbytes.size()) < 0)
                got = -1;
            __real_close(other);
        }
    }
    return got;
}
