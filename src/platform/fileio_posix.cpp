// fileio_posix.cpp - the raw-byte file layer on POSIX systems
#include "fileio.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "posixcalls.h"

static_assert(sizeof(off_t) == 8, "positions past 4 GiB need a 64-bit off_t");

const posixcalls systemcalls = {open, read, write, lseek, ftruncate, close, fsync, rename};
posixcalls filecalls = systemcalls;

// The name of path with its zero byte: path's own bytes, or a copy in room
// for a name cut out of a longer text (the system takes no length, and the
// text it came in is not ours to write). NULL, with errno set as the system
// would, for a name too long.
static const char *zeroended(const pathname &path, char (&room)[PATH_MAX])
{
    if (path.length == pathtozero)
        return path.bytes;
    if (path.length >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return NULL;
    }
    memcpy(room, path.bytes, path.length);
    room[path.length] = 0;
    return room;
}

static rawfile openexisting(const pathname &path, int flags)
{
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    if (!name)
        return rawnone;
    int fd;
    do
        fd = filecalls.open(name, flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? rawnone : fd;
}

rawfile rawopenread(const pathname &path)
{
    return openexisting(path, O_RDONLY);
}

// True if fd is a regular file. statx is asked for the type alone: a stat
// that returns the times marks them as seen, and the write that follows then
// has to log a fine-grained time update, which costs a tenth of the write.
static bool isregular(int fd)
{
#ifdef STATX_TYPE
    struct statx stx;
    if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &stx) != 0) {
        if (errno != ENOSYS && errno != EPERM)
            return false;
    } else if (stx.stx_mask & STATX_TYPE) {
        return S_ISREG(stx.stx_mode);
    }
    // a kernel or a sandbox without statx, or one that gave no type
#endif
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

rawfile rawopenwrite(const pathname &path)
{
    // O_NONBLOCK: a FIFO must not hold the open; nothing but a regular file
    // is written, and the flag means nothing to one
    rawfile f = openexisting(path, O_RDWR | O_NONBLOCK);
    if (f != rawnone && !isregular(static_cast<int>(f))) {
        filecalls.close(static_cast<int>(f));
        errno = ENODEV;
        return rawnone;
    }
    return f;
}

int64_t rawseekend(rawfile f, int64_t offset)
{
    // lseek refuses a position before the start with EINVAL
    off_t pos = filecalls.lseek(static_cast<int>(f), offset, SEEK_END);
    if (pos < 0)
        return errno == EINVAL ? seekbeforestart : seekrefused;
    return pos;
}

int64_t rawseekto(rawfile f, int64_t pos)
{
    off_t at = filecalls.lseek(static_cast<int>(f), pos, SEEK_SET);
    return at < 0 ? seekrefused : at;
}

int rawread(rawfile f, void *buf, int n)
{
    char *at = static_cast<char *>(buf);
    int done = 0;
    while (done < n) {
        ssize_t got = filecalls.read(static_cast<int>(f), at + done, n - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done ? done : -1;
        if (got == 0)
            break;
        done += static_cast<int>(got);
    }
    return done;
}

int rawwrite(rawfile f, const void *buf, int n)
{
    const char *at = static_cast<const char *>(buf);
    int done = 0;
    while (done < n) {
        ssize_t put = filecalls.write(static_cast<int>(f), at + done, n - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done ? done : -1;
        done += static_cast<int>(put);
    }
    return done;
}

int rawtruncate(rawfile f, int64_t size)
{
    return filecalls.ftruncate(static_cast<int>(f), size) == 0 ? 0 : -1;
}

int rawclose(rawfile f)
{
    // after EINTR the descriptor is gone on Linux: do not close it twice
    return filecalls.close(static_cast<int>(f)) == 0 || errno == EINTR ? 0 : -1;
}

int rawflush(rawfile f)
{
    int done;
    do
        done = filecalls.fsync(static_cast<int>(f));
    while (done != 0 && errno == EINTR);
    return done == 0 ? 0 : -1;
}

int rawstampof(rawfile f, rawstamp *stamp)
{
    struct stat st;
    if (fstat(static_cast<int>(f), &st) != 0)
        return -1;
    stamp->size = st.st_size;
    stamp->written = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return 0;
}

struct rawnewfile {
    int fd;
    char name[PATH_MAX];
};

// Told apart from every other new file of this process, and of others by
// the process number and the clock.
static std::atomic<unsigned> newserial;

rawnewfile *rawcreatebeside(const pathname &path, rawfile original)
{
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    struct stat st;
    if (!name || fstat(static_cast<int>(original), &st) != 0)
        return NULL;
    const char *slash = strrchr(name, '/');
    int folder = slash ? static_cast<int>(slash - name) + 1 : 0;
    rawnewfile *n = static_cast<rawnewfile *>(malloc(sizeof(rawnewfile)));
    if (!n) {
        errno = ENOMEM;
        return NULL;
    }
    constexpr int tries = 16;
    for (int i = 0; i < tries; i++) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned tag = static_cast<unsigned>(getpid()) * 2654435761u ^
                       static_cast<unsigned>(now.tv_nsec) ^ newserial.fetch_add(1) << 20;
        int len = snprintf(n->name, sizeof n->name, "%.*s.tavisk-%08x.tmp", folder, name, tag);
        if (len < 0 || len >= static_cast<int>(sizeof n->name)) {
            errno = ENAMETOOLONG;
            break;
        }
        // O_EXCL: a name that some file has already is never opened
        do
            n->fd = filecalls.open(n->name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        while (n->fd < 0 && errno == EINTR);
        if (n->fd >= 0) {
            if (fchmod(n->fd, st.st_mode & 07777) == 0)
                return n;
            int error = errno;
            rawdiscard(n);
            errno = error;
            return NULL;
        }
        if (errno != EEXIST)
            break;
    }
    int error = errno;
    free(n);
    errno = error;
    return NULL;
}

rawfile rawnewhandle(const rawnewfile *n)
{
    return n->fd;
}

rawswap rawreplace(rawnewfile *n, const pathname &path)
{
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    int fd = n->fd;
    n->fd = -1;
    // a rename is one step: the name holds the old file or the new, whole
    if (rawclose(fd) != 0 || !name || filecalls.rename(n->name, name) != 0) {
        rawdiscard(n);
        return swapnone;
    }
    free(n);
    return swapdone;
}

void rawdiscard(rawnewfile *n)
{
    int error = errno;
    if (n->fd >= 0)
        filecalls.close(n->fd);
    unlink(n->name);
    free(n);
    errno = error;
}

rawerror rawlasterror()
{
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return rawmissing;
    case EISDIR:
        return rawfolder;
    case ENODEV:
    case ENXIO:
        return rawdevice;
    case EACCES:
    case EPERM:
    case EROFS:
        return rawreadonly;
    case ETXTBSY:
        return rawheld;
    default:
        return rawother;
    }
}
