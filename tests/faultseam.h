// faultseam.h - system call failures on demand, for the file layer under test
//
// The test program is linked with -Wl,--wrap=close, so the file layer's
// close() comes here first; nothing else of the project is built this way.
#pragma once

// Makes the next close() close the descriptor and then report EIO, as a
// file system that fails to write back does.
void failnextclose();
