// mp3layout.cpp - the tags around an MP3 file's audio
#include "mp3layout.h"

#include <string.h>

#include "../ape/footer.h"
#include "../id3v2/frames.h"
#include "../tag/lyrics3.h"
#include "../tag/taginfo.h"

// A file's end is read in one go; a footer further back costs a read of its own.
constexpr int tailread = 8192;
static_assert(tailread >= tagsize + lyrics3v1max, "the usual footers, and a v1 block, in one read");

// The end of the file as read, and where more must come from.
struct tailbytes {
    rawfile f;
    int64_t from; // the file offset of b[0]
    int n;
    unsigned char b[tailread];
};

// The n bytes before offset end, from the last read or a new one (n <=
// tailread); NULL where the file cannot give them.
static const unsigned char *before(tailbytes &t, int64_t end, int n)
{
    if (end - n >= t.from && end <= t.from + t.n)
        return t.b + (end - n - t.from);
    int64_t at = end - tailread > 0 ? end - tailread : 0;
    if (end - at < n || rawseekto(t.f, at) != at)
        return NULL;
    int want = static_cast<int>(end - at);
    if (rawread(t.f, t.b, want) != want)
        return NULL;
    t.from = at;
    t.n = want;
    return t.b + (end - n - at);
}

// Where the ID3v2 tags at the start end; -1 where the file cannot be read.
static int64_t audiostart(rawfile f, int64_t size)
{
    int64_t at = 0;
    // a tagger that wrote a tag before another's leaves two, one after the other
    for (int tags = 0; tags < 8 && at + v2headersize <= size; tags++) {
        unsigned char h[v2headersize];
        v2shape s;
        if (rawseekto(f, at) != at || rawread(f, h, v2headersize) != v2headersize)
            return -1;
        if (!v2readheader(h, &s))
            break;
        at += s.tagend + (s.major == 4 && (s.flags & v2footerflag) ? v2headersize : 0);
    }
    return at;
}

int mp3audiospan(rawfile f, mp3span *s)
{
    int64_t size = rawseekend(f, 0);
    if (size < 0)
        return -1;
    s->size = size;
    s->start = audiostart(f, size);
    if (s->start < 0)
        return -1;
    tailbytes t;
    t.f = f;
    t.from = 0;
    t.n = 0;
    int64_t end = size;
    const unsigned char *b;
    if (end - tagsize >= s->start) {
        if (!(b = before(t, end, tagsize)))
            return -1;
        if (memcmp(b, "TAG", 3) == 0)
            end -= tagsize;
    }
    // an APE tag and a Lyrics3 block stand before the block in either order
    for (int round = 0; round < 4; round++) {
        int64_t room = end - s->start;
        if (room >= apefootersize) {
            if (!(b = before(t, end, apefootersize)))
                return -1;
            int64_t ape = apetagsize(b);
            if (ape > 0 && ape <= room) {
                end -= ape;
                continue;
            }
        }
        if (room < lyrics3tailsize)
            break;
        if (!(b = before(t, end, lyrics3tailsize)))
            return -1;
        int64_t lyrics = lyrics3size(b, room);
        if (lyrics < 0) {
            int n = room < lyrics3v1max ? static_cast<int>(room) : lyrics3v1max;
            if (!(b = before(t, end, n)))
                return -1;
            lyrics = lyrics3v1size(b, n);
        }
        if (lyrics <= 0)
            break;
        end -= lyrics;
    }
    s->end = end;
    return end > s->start ? 1 : 0;
}

int mp3audio(rawfile f, mpegaudio *a)
{
    mp3span span;
    int r = mp3audiospan(f, &span);
    return r > 0 ? readmpegaudio(f, span.start, span.end, a) : r;
}
