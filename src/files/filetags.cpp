// filetags.cpp - a file's kind and its tags, in the order players show them
#include "filetags.h"

#include <string.h>

#include "../ape/footer.h"
#include "../ape/tag.h"
#include "../asf/header.h"
#include "../flac/stream.h"
#include "../id3v2/source.h"
#include "../mp4/boxes.h"
#include "../ogg/stream.h"
#include "../platform/fileview.h"
#include "../platform/slotpool.h"
#include "../platform/windowpool.h"
#include "../riff/chunks.h"
#include "../tag/reader.h"
#include "../tag/source.h"

// ASF's header object, the GUID 75B22630-668E-11CF-A6D9-00AA0062CE6C as stored.
static const unsigned char asfheader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// The kind the first n bytes of a file at b say (n >= 12 where they say any).
static containerkind kindof(const unsigned char *b, int n)
{
    if (n >= 4 && memcmp(b, "fLaC", 4) == 0)
        return containerflac;
    if (n >= 4 && memcmp(b, "OggS", 4) == 0)
        return containerogg;
    if (n >= 12 && memcmp(b + 4, "ftyp", 4) == 0)
        return containermp4;
    if (n >= 16 && memcmp(b, asfheader, 16) == 0)
        return containerasf;
    if (n >= 12 && memcmp(b, "RIFF", 4) == 0 && memcmp(b + 8, "WAVE", 4) == 0)
        return containerwav;
    if (n >= 12 && memcmp(b, "FORM", 4) == 0 &&
        (memcmp(b + 8, "AIFF", 4) == 0 || memcmp(b + 8, "AIFC", 4) == 0))
        return containeraiff;
    return containermp3;
}

// True if the first v2headersize bytes at b may begin a kind whose mark
// lies further: an MP3 without an ID3v2 tag reads no more.
static bool needsmore(const unsigned char *b)
{
    return memcmp(b, "RIFF", 4) == 0 || memcmp(b, "FORM", 4) == 0 ||
           memcmp(b + 4, "ftyp", 4) == 0 || memcmp(b, asfheader, v2headersize) == 0;
}

containerkind sniffcontainer(rawfile f, const unsigned char *h, int n, int64_t v2end,
                             const unsigned char *next, int nextlength, bool *moved)
{
    bool read = v2end > 0 ? nextlength < 4 : n == v2headersize && needsmore(h);
    if (moved)
        *moved = read;
    if (v2end > 0) {
        // FLAC may stand behind an ID3v2 tag
        if (nextlength >= 4)
            return memcmp(next, "fLaC", 4) == 0 ? containerflac : containermp3;
        unsigned char after[4];
        bool got = rawseekto(f, v2end) == v2end && rawread(f, after, 4) == 4;
        return got && memcmp(after, "fLaC", 4) == 0 ? containerflac : containermp3;
    }
    if (n < v2headersize || n >= sniffbytes || !needsmore(h))
        return n > 0 ? kindof(h, n) : containermp3;
    // the rest of the first 16 bytes, for the kinds that need them
    unsigned char head[sniffbytes];
    memcpy(head, h, v2headersize);
    int more = rawread(f, head + v2headersize, sniffbytes - v2headersize);
    return kindof(head, v2headersize + (more > 0 ? more : 0));
}

containerkind sniffhead(rawfile f, const unsigned char *h, int n, bool *moved)
{
    v2shape shape;
    int64_t v2end = 0;
    if (n == v2headersize && v2readheader(h, &shape))
        v2end =
            shape.tagend + (shape.major == 4 && (shape.flags & v2footerflag) ? v2headersize : 0);
    return sniffcontainer(f, h, n, v2end, nullptr, 0, moved);
}

// The end of an MP3: its ID3v1 block, and an APEv2 tag before it or at the
// very end, whose footer the block's read takes with it.
static void readmp3end(rawfile f, filetags &t)
{
    tagblock block;
    int64_t start;
    unsigned char before[blockbefore];
    int got;
    tagstatus status = findblockafter(f, block, &start, before, &got);
    if (status == tagunread || start < 0)
        return;
    const unsigned char *footer = before;
    int64_t end = start;
    if (status == tagfound) {
        decodetag(block, t.block);
        t.blockat = start;
    } else {
        footer = reinterpret_cast<const unsigned char *>(&block) + tagsize - apefootersize;
        end = start + tagsize;
        got = apefootersize;
    }
    if (got == apefootersize && apetagsize(footer) > 0)
        readapetag(f, end, t.items);
}

// The one tag players read in a file of another kind than MP3, through
// window, which holds the file's first n bytes where no ID3v2 tag took it
// (and which the view gives back).
static void readothertags(rawfile f, filetags &t, unsigned char *window, int n)
{
    int64_t size = rawseekend(f, 0);
    fileview v;
    if (size < 0 || !window) {
        givewindow(window);
        return;
    }
    openviewon(v, f, size, window, t.v2.major || n < 0 ? 0 : n, size);
    int64_t at, length;
    switch (t.kind) {
    case containerflac:
        readflactags(v, t.v2.major ? t.v2.end : 0, t.items);
        t.v2.major = 0; // players read the stream's comment, not a tag before it
        break;
    case containerogg:
        readoggtags(v, t.items);
        break;
    case containermp4:
        readmp4tags(v, t.items);
        break;
    case containerasf:
        readasftags(v, t.items);
        break;
    default: // WAV and AIFF hold an ID3v2 tag in a chunk of their own
        at = findid3chunk(v, t.kind == containerwav ? chunkslittle : chunksbig, &length);
        closeview(v);
        if (at >= 0)
            readv2chunk(f, at, length, t.v2);
        if (t.v2.major)
            v2sourceof(t.v2, t.sources[t.count++]);
        return;
    }
    closeview(v);
    if (t.items.found)
        texttagssource(t.items, t.sources[t.count++]);
}

void readfiletags(rawfile f, filetags &t)
{
    t.kind = containermp3;
    t.count = 0;
    t.blockat = -1;
    t.v2.major = 0;
    t.items.found = false; // each reader of such a tag empties it first
    // the file's first bytes in one read: an ID3v2 tag that ends within them
    // costs no read of its own, and every kind is told from them
    unsigned char *window = takewindow();
    unsigned char head[sniffbytes];
    int n = window ? rawread(f, window, headread) : rawread(f, head, v2headersize);
    if (window && n > 0)
        memcpy(head, window, n < sniffbytes ? n : sniffbytes);
    if (window && n >= v2headersize)
        readv2tagin(f, window, n, t.v2);
    // a tag past its first read is an MP3's: what follows it costs a read and a
    // positioning that every MP3 with a cover would pay, for a FLAC file that
    // holds one behind such a tag (its fields are then that tag's; a write
    // still looks, and refuses)
    bool past = t.v2.major && t.v2.nextlength < 4 && t.v2.end > v2headersize + v2window;
    int sniffed = n < sniffbytes ? n : sniffbytes;
    t.kind = past ? containermp3
                  : sniffcontainer(f, head, sniffed, t.v2.major ? t.v2.end : 0, t.v2.next,
                                   t.v2.nextlength);
    if (t.kind != containermp3) {
        readothertags(f, t, window, n);
        return;
    }
    givewindow(window);
    readmp3end(f, t);
    if (t.v2.major)
        v2sourceof(t.v2, t.sources[t.count++]);
    if (t.items.found)
        texttagssource(t.items, t.sources[t.count++]);
    if (t.blockat >= 0)
        blocksourceof(t.block, t.sources[t.count++]);
}

// Kept as the windows are: a tags read takes one, and most calls find one free.
constexpr int poolsize = 4;
static filetags kept[poolsize];
static std::atomic<bool> taken[poolsize];
static const slotpool pool = {reinterpret_cast<unsigned char *>(kept), taken, poolsize,
                              sizeof(filetags)};

filetags *takefiletags()
{
    return static_cast<filetags *>(takeslot(pool));
}

void givefiletags(filetags *t)
{
    giveslot(pool, t);
}
