// faultseam.h - system call failures on demand, for the file layer under test
//
// Each fault goes into the POSIX file layer's table of system calls
// (platform/posixcalls.h), so it reaches the file layer and nothing else of
// the test program. A fault is spent by the call it names; clearfaults puts
// the system's calls back.
#pragma once

#include <string>

// Makes the next close() close the descriptor and then report EIO, as a
// file system that fails to write back does.
void failnextclose();

// Makes the next read() of a file, once it has read, append bytes to the
// file at path through a descriptor of its own, as a download still in
// progress does between the writer's look and its write.
void growonnextread(const char *path, const char *bytes, int n);

// Makes the nth read() from now (1: the next) do as growonnextread says.
void growonread(int nth, const char *path, const char *bytes, int n);

// Makes the next fsync() fail with EIO, as a disk that cannot write back does.
void failnextflush();

// Makes the next rename() fail with EBUSY, as a name that is held does.
void failnextrename();

// Makes the nth stat() from now (1: the next) first put a new file holding
// bytes under path, as another program's save does: a file written beside
// it and renamed over it.
void replaceonstat(int nth, const char *path, const std::string &bytes);

// Makes the next write() or pwrite() put only its first n bytes, and every one
// after it fail with EIO, as a disk that fills up does.
void cutwritesafter(int n);

// Makes the nth write() or pwrite() from now (1: the next) fail with EIO, writing
// nothing; the writes before and after it pass.
void failwrite(int nth);

// Makes the next ftruncate() fail with EIO.
void failnexttruncate();

// Makes the next lseek() fail with EIO.
void failnextseek();

// Makes the next read() deliver half of what it is asked for and the read
// after it fail with EIO, as a disk with a bad sector does.
void cutnextread();

// Adds the bytes every read() from now on gets to *bytes, and one for each
// read() to *calls where it is not NULL, until clearfaults.
void countreads(long *bytes, long *calls = nullptr);

// Puts the system's calls back and forgets every fault not yet spent.
void clearfaults();
