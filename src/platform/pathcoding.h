// pathcoding.h - how the bytes of a path name a file, between the commands and the file layer
#pragma once

// pathcodepage: as the system's code page reads them (on Windows the ANSI
// code page; a name that is not found so and is valid UTF-8 is looked up
// once more as UTF-8). pathutf8: the bytes are valid UTF-8 and name the file
// only as UTF-8. POSIX systems take the bytes as they are in both cases.
enum pathcoding { pathcodepage, pathutf8 };

// A file's name as the commands hand it to the file layer: length bytes at
// bytes, or, where length is pathtozero, the bytes up to their zero byte.
// A name cut out of a longer text (a quoted path ends at its closing quote)
// is taken by its length, so the text it came in is never written.
constexpr int pathtozero = -1;
struct pathname {
    const char *bytes;
    int length;
    pathcoding coding;
};

// A zero-terminated name in the code page, as tests and tools name files.
inline pathname plainpath(const char *path)
{
    return {path, pathtozero, pathcodepage};
}
