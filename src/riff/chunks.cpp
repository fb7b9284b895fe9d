// chunks.cpp - the RIFF and FORM chunk walk
#include "chunks.h"

#include <string.h>

#include "../platform/fileview.h"

constexpr int fileheader = 12;
constexpr int chunkheader = 8;

int64_t findid3chunk(rawfile f, int64_t size, chunkorder order, int64_t *length)
{
    fileview v;
    if (!openview(v, f, size))
        return -1;
    int64_t found = -1;
    int64_t at = fileheader;
    for (int chunks = 0; chunks < 100000 && at + chunkheader <= size; chunks++) {
        const unsigned char *h = viewbytes(v, at, chunkheader);
        if (!h)
            break;
        const unsigned char *s = h + 4;
        int64_t n = order == chunkslittle
                        ? (s[0] | s[1] << 8 | s[2] << 16 | static_cast<int64_t>(s[3]) << 24)
                        : (static_cast<int64_t>(s[0]) << 24 | s[1] << 16 | s[2] << 8 | s[3]);
        int64_t content = at + chunkheader;
        if (memcmp(h, "id3 ", 4) == 0 || memcmp(h, "ID3 ", 4) == 0) {
            found = content;
            *length = n < size - content ? n : size - content;
            break;
        }
        at = content + n + (n & 1);
    }
    closeview(v);
    return found;
}
