// fuzzfile.h - what both fuzz targets share: a scratch file of their own and a loud check
#pragma once

#include <stddef.h>

// Fills path with a file name under TMPDIR (or /tmp) that only this process uses, so that
// runs side by side keep their scratch files to themselves.
void scratchname(char *path, size_t size, const char *target);

// Makes the file at path hold exactly the given bytes. Returns false if it cannot.
bool putfile(const char *path, const void *bytes, size_t size);

// Aborts with what unless ok, so that libFuzzer keeps the input that broke it.
void check(bool ok, const char *what);
