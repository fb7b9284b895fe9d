// fuzzfile.cpp - the scratch file and the check the fuzz targets share
#include "fuzzfile.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#ifdef TAVISK_MEMFILES
#include "memfiles.h"
#endif

#ifndef TAVISK_MEMFILES
// The replay's scratch file, removed when it ends, so that runs leave no file behind.
static const char *scratchpath;

// An atexit handler takes no argument, so the path reaches it through the static pointer.
static void removescratch()
{
    unlink(scratchpath);
}
#endif

void scratchname(char *path, size_t size, const char *target)
{
    // An empty TMPDIR counts as unset: target readfuzz in process 1234 then gets
    // /tmp/tavisk-readfuzz-1234.mp3.
    const char *tmp = getenv("TMPDIR");
    snprintf(path, size, "%s/tavisk-%s-%d.mp3", tmp && *tmp ? tmp : "/tmp", target,
             static_cast<int>(getpid()));
#ifdef TAVISK_MEMFILES
    memfilesinstall();
#else
    // Only the pointer is kept, so the caller's buffer must live until the process exits, as a
    // static array does.
    scratchpath = path;
    atexit(removescratch);
#endif
}

bool putfile(const char *path, const void *bytes, size_t size)
{
#ifdef TAVISK_MEMFILES
    memfilesclear();
    memput(path, bytes, size);
    return true;
#else
    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes, 1, size, f) == size;
    // The file is closed even after a short write, and a flush that fails in fclose makes the
    // result false too.
    return fclose(f) == 0 && ok;
#endif
}

bool getfile(const char *path, std::string *bytes)
{
#ifdef TAVISK_MEMFILES
    return memget(path, bytes);
#else
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    bytes->clear();
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes->append(buffer, n);
    fclose(f);
    return true;
#endif
}

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}
