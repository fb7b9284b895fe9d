// fuzzfile.cpp - the scratch file and the check the fuzz targets share
#include "fuzzfile.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void scratchname(char *path, size_t size, const char *target)
{
    const char *tmp = getenv("TMPDIR");
    snprintf(path, size, "%s/tavisk-%s-%d.mp3", tmp && *tmp ? tmp : "/tmp", target,
             static_cast<int>(getpid()));
}

bool putfile(const char *path, const void *bytes, size_t size)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}
