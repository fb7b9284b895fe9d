// posixcalls.h - the system calls of the POSIX file layer, as one table
//
// fileio_posix.cpp opens, positions, reads, writes, cuts, flushes, renames
// and closes files through this table and nothing else does, so a test that
// puts a function of its own into an entry makes a fault reach the file layer
// and only it (the layer's type check, stamp and unlink call the system
// directly). The entries start as the system's calls themselves, not
// wrappers of ours: each frame a system call returns through cost 5 to 11 ns
// on the bench machine (BENCHMARKS.md). Only tests change them, and put them
// back.
#pragma once

#include <sys/types.h>

struct posixcalls {
    int (*open)(const char *path, int flags, ...);
    ssize_t (*read)(int fd, void *buf, size_t n);
    ssize_t (*write)(int fd, const void *buf, size_t n);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*ftruncate)(int fd, off_t size);
    int (*close)(int fd);
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
};

extern posixcalls filecalls;

// The system's own calls, for a test to put back.
extern const posixcalls systemcalls;
