// lyrics3.cpp - the end of a Lyrics3 block
#include "lyrics3.h"

#include <string.h>

int64_t lyrics3size(const unsigned char *tail, int64_t room)
{
    if (memcmp(tail + 6, "LYRICSEND", 9) == 0)
        return -1;
    if (memcmp(tail + 6, "LYRICS200", 9) != 0)
        return 0;
    // the size counts the block from "LYRICSBEGIN" up to its size field
    int64_t size = 0;
    for (int i = 0; i < 6; i++) {
        if (tail[i] < '0' || tail[i] > '9')
            return 0;
        size = size * 10 + (tail[i] - '0');
    }
    return size >= 11 && size + lyrics3tailsize <= room ? size + lyrics3tailsize : 0;
}

int64_t lyrics3v1size(const unsigned char *b, int64_t n)
{
    int64_t from = n - lyrics3v1max > 0 ? n - lyrics3v1max : 0;
    // the nearest "LYRICSBEGIN" to the end: the text of lyrics holds no other
    for (int64_t at = n - 9 - 11; at >= from; at--)
        if (memcmp(b + at, "LYRICSBEGIN", 11) == 0)
            return n - at;
    return 0;
}
