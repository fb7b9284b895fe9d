// stream.cpp - the FLAC metadata walk
#include "stream.h"

#include "../platform/fileview.h"
#include "../vorbis/comment.h"

constexpr int blockheader = 4;
constexpr int vorbiscommentblock = 4;

void readflactags(rawfile f, int64_t start, int64_t size, texttags &t)
{
    cleartexttags(t, "FLAC");
    fileview v;
    if (!openview(v, f, size))
        return;
    int64_t at = start + 4; // past "fLaC"
    // a stream has a few blocks; a damaged one would loop no further than the file
    for (int blocks = 0; blocks < 1024; blocks++) {
        const unsigned char *h = viewbytes(v, at, blockheader);
        if (!h)
            break;
        bool last = h[0] & 0x80;
        int type = h[0] & 0x7F;
        int64_t length = static_cast<int64_t>(h[1]) << 16 | h[2] << 8 | h[3];
        at += blockheader;
        if (length > size - at)
            break;
        if (type == vorbiscommentblock) {
            viewrun run = {&v, at, at + length};
            readvorbiscomment({viewrunnext, &run}, t);
            break;
        }
        at += length;
        if (last)
            break;
    }
    closeview(v);
}
