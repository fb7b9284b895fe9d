// memfiles.h - a file system in memory behind the file layer's table of system calls, so
// that a fuzz run costs no disk: every call the layer makes, folders and renames included
#pragma once

#include <stddef.h>

#include <string>

// Puts the memory file system's calls into the file layer's table (see
// posixcalls.h). Every name is taken as given: a folder is any name that
// some file's name begins with, followed by '/', and "." is the folder of
// a name without one.
void memfilesinstall();

// Forgets every file and every open descriptor.
void memfilesclear();

// Makes the file at path hold exactly the given bytes.
void memput(const char *path, const void *bytes, size_t size);

// The bytes of the file at path into *bytes. Returns false if there is none.
bool memget(const char *path, std::string *bytes);

// How many files there are whose name begins with prefix.
int memcount(const char *prefix);
