// faultseam.cpp - a close that fails, a read that lets a file grow, writes and a truncate that
// fail, put into the file layer's table of system calls
#include "faultseam.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/posixcalls.h"

static std::string growpath, growbytes;
static int growcountdown;  // reads still to pass before the one that grows the file
static int writeroom = -1; // bytes the writes may still put; -1: no limit

static int failingclose(int fd)
{
    filecalls.close = systemcalls.close;
    // The descriptor is really closed, so nothing leaks although the caller is told of a failure.
    if (close(fd) != 0)
        return -1;
    errno = EIO;
    return -1;
}

void failnextclose()
{
    filecalls.close = failingclose;
}

static ssize_t growingread(int fd, void *buf, size_t n)
{
    // The count drops before the test: with 1 the first read fires, with 3 two reads pass and the
    // third fires.
    if (--growcountdown > 0)
        return read(fd, buf, n);
    filecalls.read = systemcalls.read;
    // The read comes before the append, so the caller gets the file as it was, even when it reads
    // up to the end.
    ssize_t got = read(fd, buf, n);
    int other = open(growpath.c_str(), O_WRONLY | O_APPEND);
    if (other >= 0) {
        if (write(other, growbytes.data(), growbytes.size()) < 0)
            got = -1;
        close(other);
    }
    return got;
}

void growonnextread(const char *path, const char *bytes, int n)
{
    growonread(1, path, bytes, n);
}

void growonread(int nth, const char *path, const char *bytes, int n)
{
    growcountdown = nth;
    growpath = path;
    // The length is given because the bytes may contain zeros.
    growbytes.assign(bytes, n);
    filecalls.read = growingread;
}

static ssize_t cutwrite(int fd, const void *buf, size_t n)
{
    if (writeroom == 0) {
        errno = EIO;
        return -1;
    }
    // With room for 10, a write of 6 goes through, a write of 8 puts only 4 and returns that short
    // count, and the next one fails.
    size_t put = n < static_cast<size_t>(writeroom) ? n : writeroom;
    ssize_t done = write(fd, buf, put);
    if (done > 0)
        writeroom -= static_cast<int>(done);
    return done;
}

// Draws on the same room as cutwrite, so the limit covers both kinds of write together.
static ssize_t cutpwrite(int fd, const void *buf, size_t n, off_t pos)
{
    if (writeroom == 0) {
        errno = EIO;
        return -1;
    }
    size_t put = n < static_cast<size_t>(writeroom) ? n : writeroom;
    ssize_t done = pwrite(fd, buf, put, pos);
    if (done > 0)
        writeroom -= static_cast<int>(done);
    return done;
}

void cutwritesafter(int n)
{
    writeroom = n;
    filecalls.write = cutwrite;
    filecalls.pwrite = cutpwrite;
}

static int writecountdown;

// write() and pwrite() alike count as writes
static ssize_t countedwrite(int fd, const void *buf, size_t n)
{
    if (--writecountdown > 0)
        return write(fd, buf, n);
    // Both entries go back because they share one countdown; an entry left behind would find it
    // used up and fail a second write.
    filecalls.write = systemcalls.write;
    filecalls.pwrite = systemcalls.pwrite;
    errno = EIO;
    return -1;
}

static ssize_t countedpwrite(int fd, const void *buf, size_t n, off_t pos)
{
    if (--writecountdown > 0)
        return pwrite(fd, buf, n, pos);
    filecalls.write = systemcalls.write;
    filecalls.pwrite = systemcalls.pwrite;
    errno = EIO;
    return -1;
}

void failwrite(int nth)
{
    writecountdown = nth;
    filecalls.write = countedwrite;
    filecalls.pwrite = countedpwrite;
}

static int failingtruncate(int, off_t)
{
    filecalls.ftruncate = systemcalls.ftruncate;
    errno = EIO;
    return -1;
}

void failnexttruncate()
{
    filecalls.ftruncate = failingtruncate;
}

static off_t failingseek(int, off_t, int)
{
    filecalls.lseek = systemcalls.lseek;
    errno = EIO;
    return -1;
}

void failnextseek()
{
    filecalls.lseek = failingseek;
}

static ssize_t shortread(int fd, void *buf, size_t n)
{
    filecalls.read = systemcalls.read;
    // Half the request really reaches the buffer and moves the file position, 4096 of 8192 bytes
    // for example, before this same call reports EIO. A request for 1 byte is read whole, since
    // half of it would be 0.
    ssize_t got = read(fd, buf, n < 2 ? n : n / 2);
    if (got < 0)
        return got;
    errno = EIO;
    return -1;
}

void cutnextread()
{
    filecalls.read = shortread;
}

static int failingflush(int)
{
    filecalls.fsync = systemcalls.fsync;
    errno = EIO;
    return -1;
}

void failnextflush()
{
    filecalls.fsync = failingflush;
}

static int failingrename(const char *, const char *)
{
    // Nothing is renamed, so both names stay as they were.
    filecalls.rename = systemcalls.rename;
    errno = EBUSY;
    return -1;
}

void failnextrename()
{
    filecalls.rename = failingrename;
}

static std::string replacepath, replacebytes;
static int replacecountdown;

// Another program's save: a new file with its own bytes, renamed over the name.
static int replacingstat(const char *path, struct stat *st)
{
    if (--replacecountdown > 0)
        return stat(path, st);
    filecalls.stat = systemcalls.stat;
    std::string other = replacepath + ".other";
    int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        // If the write or the rename fails, the side file is removed and the old file keeps its
        // name.
        if (write(fd, replacebytes.data(), replacebytes.size()) < 0 ||
            rename(other.c_str(), replacepath.c_str()) != 0)
            unlink(other.c_str());
        close(fd);
    }
    // Looks only after the swap, so the caller sees the new file's details.
    return stat(path, st);
}

void replaceonstat(int nth, const char *path, const std::string &bytes)
{
    replacecountdown = nth;
    replacepath = path;
    replacebytes = bytes;
    filecalls.stat = replacingstat;
}

// These point at the caller's variables, which must live until clearfaults or the next countreads.
static long *readcount, *readcalls;

static ssize_t countingread(int fd, void *buf, size_t n)
{
    ssize_t got = read(fd, buf, n);
    // A failed read or one at the end of the file adds no bytes, but still counts as a call.
    if (got > 0)
        *readcount += got;
    if (readcalls)
        ++*readcalls;
    return got;
}

void countreads(long *bytes, long *calls)
{
    readcount = bytes;
    readcalls = calls;
    filecalls.read = countingread;
}

void clearfaults()
{
    filecalls = systemcalls;
    writeroom = -1;
    growpath.clear();
}
