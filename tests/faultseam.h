// faultseam.h - system call failures on demand, for the file layer under test
//
// The test program is linked with -Wl,--wrap=close,--wrap=read, so the file
// layer's close() and read() come here first; nothing else of the project
// is built this way.
#pragma once

// Makes the next close() close the descriptor and then report EIO, as a
// file system that fails to write back does.
void failnextclose();

// Makes the next read() of a file, once it has read, append bytes to the
// file at path through a descriptor of its own, as a download still in
// progress does between the writer's look and its write.
void growonnextread(const char *path, const char *bytes, int n);
