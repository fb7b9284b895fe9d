// fuzzfile.h - what the fuzz targets share: a scratch file of their own and a loud check
//
// Built for libFuzzer (TAVISK_MEMFILES), the scratch file lives in a file system in
// memory that the file layer reaches through its table of system calls (memfiles.h), so
// that a run costs no disk; the replay of the corpus that ctest runs goes through the
// real file layer and a real file.
#pragma once

#include <stddef.h>

#include <string>

// Fills path with a file name under TMPDIR (or /tmp) that only this process uses, so that
// runs side by side keep their scratch files to themselves; in memory, starts the file
// system there.
void scratchname(char *path, size_t size, const char *target);

// Makes the file at path hold exactly the given bytes, and no other file be in its
// folder in memory. Returns false if it cannot.
bool putfile(const char *path, const void *bytes, size_t size);

// The bytes of the file at path into *bytes. Returns false if there is no such file.
bool getfile(const char *path, std::string *bytes);

// Aborts with what unless ok, so that libFuzzer keeps the input that broke it.
void check(bool ok, const char *what);
