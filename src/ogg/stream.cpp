// stream.cpp - Ogg pages and the packets across them
#include "stream.h"

#include <string.h>

#include "../platform/fileview.h"
#include "../platform/windowpool.h"
#include "../vorbis/comment.h"

constexpr int pageheader = 27;

// Where the reading stands: a segment of a page of the stream.
struct oggcursor {
    fileview *v;
    uint32_t serial;
    int64_t next; // where the page after this one begins
    int segments; // the page's
    int segment;  // the segment being read
    unsigned char lacing[255];
    int64_t data;     // the next byte of the segment
    int left;         // its bytes not yet read
    int64_t page;     // where the page begins
    uint64_t granule; // its granule position
};

static uint32_t le32(const unsigned char *b)
{
    return b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

static uint64_t le64(const unsigned char *b)
{
    return le32(b) | static_cast<uint64_t>(le32(b + 4)) << 32;
}

// Opens the next page of the stream at or after c.next (pages of another
// serial passed over) at its first segment. first: the file's first page,
// whose serial the stream takes.
static bool openpage(oggcursor &c, bool first)
{
    for (int pages = 0; pages < 4096; pages++) {
        int64_t at = c.next;
        const unsigned char *h = viewbytes(*c.v, at, pageheader);
        if (!h || memcmp(h, "OggS", 4) != 0 || h[4] != 0)
            return false;
        int segments = h[26];
        uint32_t serial = le32(h + 14);
        const unsigned char *table = segments ? viewbytes(*c.v, at + pageheader, segments) : h;
        if (!table)
            return false;
        int64_t body = 0;
        for (int i = 0; i < segments; i++)
            body += table[i];
        c.next = at + pageheader + segments + body;
        if (first)
            c.serial = serial;
        if (serial != c.serial || segments == 0)
            continue;
        c.page = at;
        c.granule = le64(h + 6);
        c.segments = segments;
        memcpy(c.lacing, table, segments);
        c.segment = 0;
        c.data = at + pageheader + segments;
        c.left = c.lacing[0];
        return true;
    }
    return false;
}

// Moves to the segment after the one just read, on the next page if need be.
static bool advance(oggcursor &c)
{
    c.data += c.left;
    if (++c.segment < c.segments) {
        c.left = c.lacing[c.segment];
        return true;
    }
    return openpage(c, false);
}

// True where the segment read ends its packet.
static bool packetends(const oggcursor &c)
{
    return c.left == 0 && c.lacing[c.segment] < 255;
}

// As commentbytes' next, over the packet being read.
static bool packetnext(void *ctx, unsigned char *out, uint32_t n)
{
    oggcursor &c = *static_cast<oggcursor *>(ctx);
    while (n > 0) {
        if (c.left == 0) {
            if (packetends(c) || !advance(c))
                return false;
            continue;
        }
        int take = n < static_cast<uint32_t>(c.left) ? static_cast<int>(n) : c.left;
        if (out) {
            const unsigned char *b = viewbytes(*c.v, c.data, take);
            if (!b)
                return false;
            memcpy(out, b, take);
            out += take;
        }
        c.data += take;
        c.left -= take;
        n -= take;
    }
    return true;
}

// As commentbytes' piece, over the packet being read: the rest of its
// segment and those of the packet after it on the page, which follow it in
// the file, up to viewahead bytes.
static int packetpiece(void *ctx, const unsigned char **at)
{
    oggcursor &c = *static_cast<oggcursor *>(ctx);
    while (c.left == 0)
        if (packetends(c) || !advance(c))
            return 0;
    int n = c.left;
    while (c.lacing[c.segment] == 255 && c.segment + 1 < c.segments &&
           n + c.lacing[c.segment + 1] <= viewahead)
        n += c.lacing[++c.segment];
    const unsigned char *b = viewbytes(*c.v, c.data, n);
    if (!b)
        return 0;
    *at = b;
    c.data += n;
    c.left = 0;
    return n;
}

// As commentbytes' pass, over the packet being read.
static bool packetpass(void *ctx, uint32_t n)
{
    return packetnext(ctx, nullptr, n);
}

// Passes over the rest of the packet being read and opens the next one.
static bool nextpacket(oggcursor &c)
{
    while (!packetends(c)) {
        if (c.left > 0) {
            c.data += c.left;
            c.left = 0;
        } else if (!advance(c)) {
            return false;
        }
    }
    return advance(c);
}

void readoggtags(fileview &v, texttags &t)
{
    cleartexttags(t, "");
    oggcursor c;
    c.v = &v;
    c.next = 0;
    unsigned char id[8];
    if (openpage(c, true) && packetnext(&c, id, 8)) {
        bool vorbis = memcmp(id, "\x01vorbis", 7) == 0, opus = memcmp(id, "OpusHead", 8) == 0;
        unsigned char mark[8];
        int marksize = vorbis ? 7 : 8;
        if ((vorbis || opus) && nextpacket(c) && packetnext(&c, mark, marksize) &&
            memcmp(mark, vorbis ? "\x03vorbis" : "OpusTags", marksize) == 0) {
            cleartexttags(t, vorbis ? "Vorbis" : "Opus");
            readvorbiscomment({packetpiece, packetpass, &c}, t);
        }
    }
}

// The granule position of the last page of serial in the last window of
// the file, or -1 where it has none.
static int64_t lastgranule(fileview &v, uint32_t serial)
{
    int64_t size = v.end;
    int n = size < poolwindow ? static_cast<int>(size) : poolwindow;
    const unsigned char *b = viewbytes(v, size - n, n);
    if (!b)
        return -1;
    for (int at = n - pageheader; at >= 0; at--) {
        if (b[at] != 'O' || memcmp(b + at, "OggS", 4) != 0 || b[at + 4] != 0 ||
            le32(b + at + 14) != serial)
            continue;
        uint64_t granule = le64(b + at + 6);
        if (granule != ~0ull) // a page on which no packet ends
            return static_cast<int64_t>(granule & 0x7FFFFFFFFFFFFFFFull);
    }
    return -1;
}

int readoggaudio(fileview &v, audioprops &p)
{
    clearaudioprops(p);
    int64_t size = v.end;
    oggcursor c;
    c.v = &v;
    c.next = 0;
    unsigned char id[24];
    bool vorbis = false, opus = false;
    if (openpage(c, true) && packetnext(&c, id, 19) &&
        (memcmp(id, "OpusHead", 8) == 0 || packetnext(&c, id + 19, 5))) {
        vorbis = memcmp(id, "\x01vorbis", 7) == 0;
        opus = memcmp(id, "OpusHead", 8) == 0;
    }
    int64_t skip = 0;
    int nominal = 0;
    if (vorbis) {
        p.channels = id[11];
        p.rate = static_cast<int>(le32(id + 12));
        nominal = static_cast<int>(le32(id + 20));
    } else if (opus) {
        p.channels = id[9];
        p.rate = 48000;
        skip = id[10] | id[11] << 8;
    }
    // the first page of audio: past the header packets' pages, read by their headers
    int64_t audio = -1;
    oggcursor pages = c;
    pages.next = 0;
    while ((vorbis || opus) && audio < 0 && openpage(pages, false))
        if (pages.granule != 0 && pages.granule != ~0ull)
            audio = pages.page;
    int64_t granule = vorbis || opus ? lastgranule(v, c.serial) : -1;
    if ((!vorbis && !opus) || p.rate <= 0)
        return 0;
    if (granule > skip)
        p.ms = msof(static_cast<uint64_t>(granule - skip), static_cast<uint64_t>(p.rate));
    // Vorbis's nominal rate where the encoder gives one, as players show it
    // (the header's word may be any number up to 2^31 - 1: rounded in 64 bits)
    p.kbps = nominal > 0  ? static_cast<int>((static_cast<int64_t>(nominal) + 500) / 1000)
             : audio >= 0 ? kbpsof(size - audio, p.ms)
                          : 0;
    nameaudio(p, "VBR", vorbis ? "Vorbis" : "Opus", "granule");
    return 1;
}
