// posixcalls.h - the system calls of the POSIX file layer, as one table
//
// fileio_posix.cpp makes every call of a file or a folder through this table
// and nothing else does, so a test that puts a function of its own into an
// entry makes a fault reach the file layer and only it, and a fuzz target
// that puts in the calls of a file system in memory runs the layer whole
// without a disk. The entries start as the system's calls themselves, not
// wrappers of ours: each frame a system call returns through cost 5 to 11 ns
// on the bench machine (BENCHMARKS.md). Only tests change them, and put them
// back.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

struct posixcalls {
    int (*open)(const char *path, int flags, ...);
    ssize_t (*read)(int fd, void *buf, size_t n);
    ssize_t (*write)(int fd, const void *buf, size_t n);
    ssize_t (*pwrite)(int fd, const void *buf, size_t n, off_t pos);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*ftruncate)(int fd, off_t size);
    int (*close)(int fd);
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
    int (*fstat)(int fd, struct stat *st);
    // asked for the type alone (see isregular); NULL where the system has none
    int (*statx)(int dirfd, const char *path, int flags, unsigned mask, struct statx *stx);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*flock)(int fd, int how);
    int (*linkat)(int fromdir, const char *from, int todir, const char *to, int flags);
    int (*unlink)(const char *path);
    DIR *(*opendir)(const char *path);
    struct dirent *(*readdir)(DIR *d);
    int (*closedir)(DIR *d);
    int (*stat)(const char *path, struct stat *st);
    int (*lstat)(const char *path, struct stat *st);
};

extern posixcalls filecalls;

// The system's own calls, for a test to put back.
extern const posixcalls systemcalls;
