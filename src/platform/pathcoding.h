// pathcoding.h - how the bytes of a path name a file, between the commands and the file layer
#pragma once

// pathcodepage: as the system's code page reads them (on Windows the ANSI
// code page; a name that is not found so and is valid UTF-8 is looked up
// once more as UTF-8). pathutf8: the bytes are valid UTF-8 and name the file
// only as UTF-8. POSIX systems take the bytes as they are in both cases.
enum pathcoding { pathcodepage, pathutf8 };
