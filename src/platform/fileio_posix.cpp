// fileio_posix.cpp - the raw-byte file layer on POSIX systems
#include "fileio.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "posixcalls.h"

static_assert(sizeof(off_t) == 8, "positions past 4 GiB need a 64-bit off_t");

#ifdef STATX_TYPE
#define SYSTEMSTATX statx
#else
#define SYSTEMSTATX NULL
#endif
const posixcalls systemcalls = {open,   read,   write,   pwrite,      lseek,    ftruncate, close,
                                fsync,  rename, fstat,   SYSTEMSTATX, fchmod,   fchown,    flock,
                                linkat, unlink, opendir, readdir,     closedir, stat,      lstat};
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
    if (!filecalls.statx) {
    } else if (filecalls.statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &stx) != 0) {
        if (errno != ENOSYS && errno != EPERM)
            return false;
    } else if (stx.stx_mask & STATX_TYPE) {
        return S_ISREG(stx.stx_mode);
    }
    // a kernel or a sandbox without statx, or one that gave no type
#endif
    struct stat st;
    return filecalls.fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// True if the file open as fd is the one name names now.
static bool stillnamed(int fd, const char *name)
{
    struct stat held, named;
    return filecalls.fstat(fd, &held) == 0 && filecalls.stat(name, &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

rawfile rawopenwrite(const pathname &path, pathcoding *found)
{
    // the bytes are the name: both readings are one
    if (found)
        *found = path.coding;
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    // a save that waited for another's lock may find that one's new file
    // under the name: it writes that file, never the one taken from it
    constexpr int tries = 8;
    for (int i = 0; name && i < tries; i++) {
        // O_NONBLOCK: a FIFO must not hold the open; nothing but a regular
        // file is written, and the flag means nothing to one
        rawfile f = openexisting(path, O_RDWR | O_NONBLOCK);
        if (f == rawnone)
            return rawnone;
        int fd = static_cast<int>(f);
        if (!isregular(fd)) {
            filecalls.close(fd);
            errno = ENODEV;
            return rawnone;
        }
        int locked;
        do
            locked = filecalls.flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0 || stillnamed(fd, name))
            return f; // a file system without locks is written as before
        filecalls.close(fd);
    }
    errno = EBUSY;
    return rawnone;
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

// Writes n bytes at pos, or where f is positioned for a pos of -1, through
// as many calls as the system needs.
static int writeall(rawfile f, int64_t pos, const void *buf, int n)
{
    const char *at = static_cast<const char *>(buf);
    int fd = static_cast<int>(f), done = 0;
    while (done < n) {
        ssize_t put = pos < 0 ? filecalls.write(fd, at + done, n - done)
                              : filecalls.pwrite(fd, at + done, n - done, pos + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done ? done : -1;
        done += static_cast<int>(put);
    }
    return done;
}

int rawwrite(rawfile f, const void *buf, int n)
{
    return writeall(f, -1, buf, n);
}

int rawwriteat(rawfile f, int64_t pos, const void *buf, int n)
{
    return writeall(f, pos, buf, n);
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
    if (filecalls.fstat(static_cast<int>(f), &st) != 0)
        return -1;
    stamp->size = st.st_size;
    stamp->written = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return 0;
}

// The new file: its descriptor, and the name it has in the folder. A file
// made unnamed (O_TMPFILE) is given its name only at the swap, so that a
// process killed before it leaves nothing behind.
struct rawnewfile {
    int fd;
    bool unnamed;
    char name[PATH_MAX];
    dev_t device; // the original's identity, which its name must still have at the swap
    ino_t inode;
    char target[PATH_MAX]; // where the original's name is a symbolic link, its target; else ""
};

// Told apart from every other new file of this process, and of others by
// the process number and the clock.
static std::atomic<unsigned> newserial;

static const char newprefix[] = ".tavisk-";
constexpr int newprefixlen = sizeof newprefix - 1;
constexpr int newhexlen = 8;

// Puts a fresh name of the new file's form in the folder of folder bytes of
// name into n->name. Returns false where it would be too long.
static bool freshname(rawnewfile *n, const char *name, int folder)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned tag = static_cast<unsigned>(getpid()) * 2654435761u ^
                   static_cast<unsigned>(now.tv_nsec) ^ newserial.fetch_add(1) << 20;
    int len = snprintf(n->name, sizeof n->name, "%.*s%s%08x.tmp", folder, name, newprefix, tag);
    return len >= 0 && len < static_cast<int>(sizeof n->name);
}

// The folder of name, "." for a name without one, into room.
static const char *folderof(const char *name, int folder, char (&room)[PATH_MAX])
{
    if (folder == 0)
        return ".";
    memcpy(room, name, folder);
    room[folder] = 0;
    return room;
}

// Opens the new file in the folder of name: unnamed where the file system
// can, else under a fresh name that no file there has (O_EXCL). Returns the
// descriptor, or -1 with errno set.
static int opennew(rawnewfile *n, const char *name, int folder)
{
    char room[PATH_MAX];
    int fd;
#ifdef O_TMPFILE
    // the name is given through /proc at the swap; without /proc there is no way to
    if (access("/proc/self/fd", X_OK) == 0) {
        do
            fd = filecalls.open(folderof(name, folder, room), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        // a file system without unnamed files says so in one of these
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
            n->unnamed = fd >= 0;
            return fd;
        }
    }
#endif
    n->unnamed = false;
    constexpr int tries = 16;
    for (int i = 0; i < tries; i++) {
        if (!freshname(n, name, folder)) {
            errno = ENAMETOOLONG;
            return -1;
        }
        do
            fd = filecalls.open(n->name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The name the new file takes: the original's, or where that is a symbolic
// link the link's target, so that the link stays a link.
static const char *finalname(const rawnewfile *n, const char *name)
{
    return n->target[0] ? n->target : name;
}

rawnewfile *rawcreatebeside(const pathname &path, rawfile original)
{
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    struct stat st, link;
    if (!name || filecalls.fstat(static_cast<int>(original), &st) != 0)
        return NULL;
    // a new file would take this name and leave the others the old file
    if (st.st_nlink > 1) {
        errno = EMLINK;
        return NULL;
    }
    rawnewfile *n = static_cast<rawnewfile *>(malloc(sizeof(rawnewfile)));
    if (!n) {
        errno = ENOMEM;
        return NULL;
    }
    n->name[0] = 0;
    n->target[0] = 0;
    n->device = st.st_dev;
    n->inode = st.st_ino;
    if (filecalls.lstat(name, &link) == 0 && S_ISLNK(link.st_mode) && !realpath(name, n->target)) {
        free(n);
        return NULL;
    }
    name = finalname(n, name);
    const char *slash = strrchr(name, '/');
    int folder = slash ? static_cast<int>(slash - name) + 1 : 0;
    n->fd = opennew(n, name, folder);
    if (n->fd < 0) {
        int error = errno;
        free(n);
        errno = error;
        return NULL;
    }
    // held while it is written: rawsweep takes only files nobody holds
    filecalls.flock(n->fd, LOCK_EX | LOCK_NB);
    // the owner first: a change of owner clears the set-id bits of the mode.
    // Only root may give a file away; anyone else's new file stays theirs
    if (filecalls.fchown(n->fd, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
        int error = errno;
        rawdiscard(n);
        errno = error;
        return NULL;
    }
    if (filecalls.fchmod(n->fd, st.st_mode & 07777) != 0) {
        int error = errno;
        rawdiscard(n);
        errno = error;
        return NULL;
    }
    return n;
}

rawfile rawnewhandle(const rawnewfile *n)
{
    return n->fd;
}

// Gives the unnamed new file a fresh name in the folder of name. Returns
// false, errno set, where the system refuses.
static bool givename(rawnewfile *n, const char *name)
{
    const char *slash = strrchr(name, '/');
    int folder = slash ? static_cast<int>(slash - name) + 1 : 0;
    char fdname[32];
    snprintf(fdname, sizeof fdname, "/proc/self/fd/%d", n->fd);
    constexpr int tries = 16;
    for (int i = 0; i < tries; i++) {
        if (!freshname(n, name, folder)) {
            errno = ENAMETOOLONG;
            return false;
        }
        if (filecalls.linkat(AT_FDCWD, fdname, AT_FDCWD, n->name, AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    n->name[0] = 0;
    return false;
}

// Makes the rename that just put a file into name's folder reach the disk:
// a power cut after it then never brings back the old name's old file.
static void flushfolder(const char *name)
{
    const char *slash = strrchr(name, '/');
    int folder = slash ? static_cast<int>(slash - name) + 1 : 0;
    char room[PATH_MAX];
    int fd = filecalls.open(folderof(name, folder, room), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // the rename is done whatever this says; there is nothing to undo
    rawflush(fd);
    filecalls.close(fd);
}

// Renames the new file over the original's name, or over the link's target.
static rawswap swapin(rawnewfile *n, const pathname &path)
{
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    // the link's target lives in n, which is freed before the folder's flush
    if (name && n->target[0]) {
        memcpy(copy, n->target, sizeof copy);
        name = copy;
    }
    // the name must still name the file copied: another program's save that
    // put a new file there meanwhile is not undone by this one
    struct stat now;
    if (name &&
        (filecalls.stat(name, &now) != 0 || now.st_dev != n->device || now.st_ino != n->inode)) {
        rawdiscard(n);
        return swapreplaced;
    }
    // a rename is one step: the name holds the old file or the new, whole
    if (!name || (n->unnamed && !givename(n, name)) || filecalls.rename(n->name, name) != 0) {
        rawdiscard(n);
        return swapnone;
    }
    n->name[0] = 0; // the name is the original's now
    int fd = n->fd;
    free(n);
    // the data reached the disk before the rename; a close can fail no more
    rawclose(fd);
    flushfolder(name);
    return swapdone;
}

rawswap rawreplace(rawnewfile *n, const pathname &path, rawfile original)
{
    rawswap swap = swapin(n, path);
    rawclose(original);
    return swap;
}

void rawdiscard(rawnewfile *n)
{
    int error = errno;
    if (n->name[0])
        filecalls.unlink(n->name);
    if (n->fd >= 0)
        filecalls.close(n->fd);
    free(n);
    errno = error;
}

// True if name (without its folder) has the form of a new file's name.
static bool newfilename(const char *name)
{
    if (strncmp(name, newprefix, newprefixlen) != 0)
        return false;
    for (int i = 0; i < newhexlen; i++)
        if (!strchr("0123456789abcdef", name[newprefixlen + i]) || !name[newprefixlen + i])
            return false;
    return strcmp(name + newprefixlen + newhexlen, ".tmp") == 0;
}

int rawsweep(const pathname &path)
{
    char copy[PATH_MAX], room[PATH_MAX], stray[PATH_MAX];
    const char *name = zeroended(path, copy);
    if (!name)
        return 0;
    const char *slash = strrchr(name, '/');
    int folder = slash ? static_cast<int>(slash - name) + 1 : 0;
    DIR *d = filecalls.opendir(folderof(name, folder, room));
    if (!d)
        return 0;
    int removed = 0;
    for (dirent *e = filecalls.readdir(d); e; e = filecalls.readdir(d)) {
        if (!newfilename(e->d_name))
            continue;
        int len = snprintf(stray, sizeof stray, "%.*s%s", folder, name, e->d_name);
        if (len < 0 || len >= static_cast<int>(sizeof stray))
            continue;
        // a save still at work holds its file locked; a killed one held it no more
        int fd = filecalls.open(stray, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (filecalls.fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            filecalls.flock(fd, LOCK_EX | LOCK_NB) == 0 && filecalls.unlink(stray) == 0)
            removed++;
        filecalls.close(fd);
    }
    filecalls.closedir(d);
    return removed;
}

rawfile rawcreatenew(const pathname &path)
{
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    if (!name)
        return rawnone;
    int fd;
    do
        fd = filecalls.open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    return fd < 0 ? rawnone : fd;
}

int rawremove(const pathname &path)
{
    char copy[PATH_MAX];
    const char *name = zeroended(path, copy);
    return name && filecalls.unlink(name) == 0 ? 0 : -1;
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
    case EEXIST:
        return rawexists;
    case EMLINK:
        return rawlinks;
    default:
        return rawother;
    }
}
