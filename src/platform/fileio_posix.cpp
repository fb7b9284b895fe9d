// fileio_posix.cpp - the raw-byte file layer on POSIX systems
#include "fileio.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posixcalls.h"

static_assert(sizeof(off_t) == 8, "positions past 4 GiB need a 64-bit off_t");

const posixcalls systemcalls = {open, read, write, lseek, ftruncate, close};
posixcalls filecalls = systemcalls;

static rawfile openexisting(const pathname &path, int flags)
{
    // a name cut out of a longer text gets its zero byte in a copy: the
    // system takes no length, and the text it came in is not ours to write
    char copy[PATH_MAX];
    const char *name = path.bytes;
    if (path.length != pathtozero) {
        if (path.length >= PATH_MAX) {
            errno = ENAMETOOLONG; // as the system would refuse it
            return rawnone;
        }
        memcpy(copy, path.bytes, path.length);
        copy[path.length] = 0;
        name = copy;
    }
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
