// stream.cpp - the FLAC metadata walk
#include "stream.h"

#include "../platform/fileview.h"
#include "../vorbis/comment.h"

constexpr int blockheader = 4;
constexpr int vorbiscommentblock = 4;

constexpr int streaminfoblock = 0;
constexpr int streaminfosize = 34;

// Walks the metadata blocks of the stream at start: each block's type,
// where its content begins and its length go to visit, which returns
// false to stop. Returns where the audio begins (past the last block), or
// -1 where the walk stopped before it.
template <typename visitor> static int64_t walkblocks(fileview &v, int64_t start, visitor visit)
{
    int64_t size = v.end;
    int64_t at = start + 4; // past "fLaC"
    // a stream has a few blocks; a damaged one would loop no further than the file
    for (int blocks = 0; blocks < 1024; blocks++) {
        const unsigned char *h = viewbytes(v, at, blockheader);
        if (!h)
            return -1;
        bool last = h[0] & 0x80;
        int type = h[0] & 0x7F;
        int64_t length = static_cast<int64_t>(h[1]) << 16 | h[2] << 8 | h[3];
        at += blockheader;
        if (length > size - at || !visit(type, at, length))
            return -1;
        at += length;
        if (last)
            return at;
    }
    return -1;
}

int readflacaudio(fileview &v, int64_t start, audioprops &p)
{
    clearaudioprops(p);
    int64_t size = v.end;
    bool found = false;
    int64_t audio = walkblocks(v, start, [&](int type, int64_t at, int64_t length) {
        if (type != streaminfoblock || length < streaminfosize)
            return true;
        const unsigned char *b = viewbytes(v, at, streaminfosize);
        if (!b)
            return false;
        // after the block and frame sizes: 20 bits of rate, 3 of channels less
        // one, 5 of bits a sample less one, 36 of samples
        const unsigned char *s = b + 10;
        unsigned rate = static_cast<unsigned>(s[0]) << 12 | s[1] << 4 | s[2] >> 4;
        uint64_t samples = static_cast<uint64_t>(s[3] & 0x0F) << 32 |
                           static_cast<uint64_t>(s[4]) << 24 | s[5] << 16 | s[6] << 8 | s[7];
        p.rate = static_cast<int>(rate);
        p.channels = ((s[2] >> 1) & 7) + 1;
        p.ms = msof(samples, rate);
        found = rate > 0;
        return true;
    });
    if (!found)
        return 0;
    p.kbps = audio > 0 ? kbpsof(size - audio, p.ms) : 0;
    nameaudio(p, "VBR", "FLAC", "streaminfo");
    return 1;
}

void readflactags(fileview &v, int64_t start, texttags &t)
{
    cleartexttags(t, "FLAC");
    walkblocks(v, start, [&](int type, int64_t at, int64_t length) {
        if (type != vorbiscommentblock)
            return true;
        viewrun run = {&v, at, at + length};
        readvorbiscomment({viewrunpiece, viewrunpass, &run}, t);
        return false;
    });
}
