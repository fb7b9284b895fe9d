// reader.cpp - the ID3v2 reader: the header, then frame by frame through one window
#include "reader.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "../platform/windowpool.h"
#include "frames.h"
#include "numbers.h"

// The tag as it is being read: the window over the file, and the tag's
// shape (its end is where the reading ends).
struct v2reader {
    rawfile f;
    unsigned char *window;
    int64_t start; // the file offset of window[0]
    int length;    // the bytes in the window
    int64_t pos;   // where the file is positioned
    bool fixed;    // the window holds all of the tag that will be read (unsync before v2.4)
    v2shape shape;
    v2tag *peek; // the tag whose next bytes the first read takes, till it is done
};

// Puts the window at file offset at, up to the tag's end, where it holds
// the have bytes from there already and the file is positioned past them.
// Returns false if the file delivers nothing there.
static bool fillafter(v2reader &r, int64_t at, int have)
{
    int64_t want = r.shape.tagend - at;
    int ask = want < v2window ? static_cast<int>(want) : v2window;
    // the bytes after a tag (and its footer) that ends inside this read come with it
    v2tag *peek = r.peek;
    int64_t after = r.peek ? r.peek->end - at : 0;
    if (peek && after + 4 <= v2window)
        ask = static_cast<int>(after + 4);
    r.peek = NULL;
    int n = have;
    if (ask > have) {
        int got = rawread(r.f, r.window + have, ask - have);
        n += got > 0 ? got : 0;
    }
    r.pos = at + n;
    if (peek && n > after) {
        peek->nextlength = static_cast<int>(n - after < 4 ? n - after : 4);
        memcpy(peek->next, r.window + after, peek->nextlength);
    }
    if (n > want)
        n = static_cast<int>(want);
    r.start = at;
    r.length = n;
    return n > 0;
}

// Reads the window at file offset at, up to the tag's end. Returns false
// if the file delivers nothing there.
static bool fill(v2reader &r, int64_t at)
{
    // a read goes on where the last one ended: no positioning for that
    if (r.fixed || (at != r.pos && rawseekto(r.f, at) != at))
        return false;
    return fillafter(r, at, 0);
}

// Returns the n bytes at file offset at (n <= v2window), from the window or
// a new one, or NULL if the tag or the file ends before them.
static inline const unsigned char *bytesat(v2reader &r, int64_t at, int n)
{
    if (at < r.start || at + n > r.start + r.length) {
        if (at + n > r.shape.tagend || !fill(r, at))
            return NULL;
        if (n > r.length)
            return NULL;
    }
    return r.window + (at - r.start);
}

// Undoes unsynchronisation in place: every 0x00 after a 0xFF goes. Returns
// the new length.
static int unsync(unsigned char *b, int n)
{
    int out = 0;
    for (int i = 0; i < n; i++) {
        b[out++] = b[i];
        if (b[i] == 0xFF && i + 1 < n && b[i + 1] == 0x00)
            i++;
    }
    return out;
}

// The bytes the window holds, for the walk: never read for it.
static const unsigned char *inwindow(void *ctx, int64_t at, int n)
{
    const v2reader &r = *static_cast<const v2reader *>(ctx);
    if (at < r.start || at + n > r.start + r.length)
        return NULL;
    return r.window + (at - r.start);
}

// The bytes of the first window, as a read of the file has them: the size
// rule is decided from these alone, wherever the bytes come from.
static const unsigned char *infirstwindow(void *ctx, int64_t at, int n)
{
    return at + n <= v2headersize + v2window ? inwindow(ctx, at, n) : NULL;
}

// The shown frames' IDs as numbers (v2.2's three characters, the others'
// four) and their fields; TDRC, v2.4's time stamp, which some v2.3 writers
// use too, is the year's.
struct idfield {
    uint32_t id;
    int field;
};
static constexpr idfield shownids[] = {
    {idof("TIT2", 4), fieldtitle},       {idof("TPE1", 4), fieldartist},
    {idof("TALB", 4), fieldalbum},       {idof("TCON", 4), fieldgenre},
    {idof("TRCK", 4), fieldtrack},       {idof("TYER", 4), fieldyear},
    {idof("TDRC", 4), fieldyear},        {idof("COMM", 4), fieldcomment},
    {idof("TPE2", 4), fieldalbumartist}, {idof("TPOS", 4), fielddisc},
    {idof("TT2", 3), fieldtitle},        {idof("TP1", 3), fieldartist},
    {idof("TAL", 3), fieldalbum},        {idof("TCO", 3), fieldgenre},
    {idof("TRK", 3), fieldtrack},        {idof("TYE", 3), fieldyear},
    {idof("COM", 3), fieldcomment},      {idof("TP2", 3), fieldalbumartist},
    {idof("TPA", 3), fielddisc}};

// A frame of every tag is looked up here: by a hash that gives each ID
// above a slot of its own, one comparison.
constexpr uint32_t idmultiplier = 0x5B616E43u;
constexpr int idslotcount = 32;
constexpr int idslot(uint32_t id)
{
    return static_cast<int>(static_cast<uint32_t>(id * idmultiplier) >> 27);
}
struct idslots {
    uint32_t id[idslotcount];
    signed char field[idslotcount];
};
constexpr idslots makeidslots()
{
    idslots t = {};
    for (signed char &f : t.field)
        f = -1;
    for (const idfield &e : shownids) {
        t.id[idslot(e.id)] = e.id;
        t.field[idslot(e.id)] = static_cast<signed char>(e.field);
    }
    return t;
}
static constexpr idslots shownslots = makeidslots();
constexpr bool slotsapart()
{
    for (const idfield &e : shownids)
        if (shownslots.id[idslot(e.id)] != e.id)
            return false;
    return true;
}
static_assert(slotsapart(), "each shown frame's ID has a slot of its own");

int v2fieldof(const unsigned char *id, int major)
{
    uint32_t n = static_cast<uint32_t>(id[0]) << 16 | id[1] << 8 | id[2];
    if (major > 2)
        n = n << 8 | id[3];
    int slot = idslot(n);
    return shownslots.id[slot] == n ? shownslots.field[slot] : -1;
}

int v2fieldofframe(const v2shape &s, const unsigned char *h, const v2frame &f)
{
    if (f.idless)
        return -1;
    return s.major == 3 && h[3] == 0 ? v2fieldof(h, 2) : v2fieldof(h, s.major);
}

// True if the text in b holds a character that is not a terminator or a
// byte order mark.
static bool hastext(unsigned char encoding, const unsigned char *b, int n)
{
    if (encoding == 1 || encoding == 2) {
        for (int i = 0; i + 1 < n; i += 2) {
            unsigned u = static_cast<unsigned>(b[i]) << 8 | b[i + 1];
            if (u != 0 && u != 0xFEFF && u != 0xFFFE)
                return true;
        }
        return false;
    }
    for (int i = 0; i < n; i++)
        if (b[i] != 0)
            return true;
    return false;
}

int v2commenttext(const unsigned char *b, int64_t n)
{
    constexpr int languagesize = 3;
    int at = 1 + languagesize;
    if (n < at)
        return -1;
    if (b[0] == 1 || b[0] == 2) {
        // a description of only its byte order mark is empty too
        if (at + 2 <= n &&
            ((b[at] == 0xFF && b[at + 1] == 0xFE) || (b[at] == 0xFE && b[at + 1] == 0xFF)))
            at += 2;
        return at + 2 <= n && b[at] == 0 && b[at + 1] == 0 ? at + 2 : -1;
    }
    return at < n && b[at] == 0 ? at + 1 : -1;
}

// Keeps the frame's content in b as field k's text, if it has some; true if
// it did.
static bool keepframe(v2text &t, int k, const unsigned char *b, int n)
{
    if (n < 1 || b[0] > 3)
        return false;
    int at = 1;
    if (k == fieldcomment && (at = v2commenttext(b, n)) < 0)
        return false;
    if (!hastext(b[0], b + at, n - at))
        return false;
    t.encoding = b[0];
    t.length = n - at < v2textmax ? n - at : v2textmax;
    memcpy(t.text, b + at, t.length);
    return true;
}

// The content of a frame kept at most: all a field can show, with room for
// what comes before its text and what unsynchronisation adds.
constexpr int contentmax = 2 * v2textmax + 64;

static void readframes(v2reader &r, v2tag &tag)
{
    const v2shape &s = r.shape;
    const v2bytes window = {inwindow, &r};
    int header = s.major == 2 ? 6 : v2headersize;
    // what the version's flags do to a frame, decided once for the tag
    unsigned passover = s.major == 3   ? v3compressed | v3encrypted
                        : s.major == 4 ? v4compressed | v4encrypted
                                       : 0;
    unsigned grouped = s.major == 3 ? v3grouped : s.major == 4 ? v4grouped : 0;
    bool unsyncall = s.major == 4 && (s.flags & v2unsyncflag);
    unsigned unsyncs = s.major == 4 ? v4unsync : 0;
    unsigned lengthfield = s.major == 4 ? v4lengthfield : 0;
    // bit k: field k has no text yet
    constexpr unsigned classic = (1u << classicfieldcount) - 1;
    unsigned missing = (1u << fieldcount) - 1;
    for (int64_t at = s.framesat; missing;) {
        int64_t rest = s.tagend - at;
        if (rest <= 0)
            return;
        int n = rest < header ? static_cast<int>(rest) : header;
        const unsigned char *h = inwindow(&r, at, n);
        // the album artist and the disc cost no read of their own: past the
        // bytes at hand, the walk goes on only for a field of the read reply
        if (!h && (!(missing & classic) || !(h = bytesat(r, at, n))))
            return;
        v2frame f;
        if (v2stepat(s, h, at, window, &f) != v2stepframe)
            return; // the end, the padding, or damage: keep what was read before
        at += f.header + f.size;
        int k = v2fieldofframe(s, h, f);
        if (k < 0 || !(missing >> k & 1) || (f.flags & passover) || f.size == 0)
            continue;
        int take = f.size < contentmax ? static_cast<int>(f.size) : contentmax;
        const unsigned char *c = bytesat(r, f.at + f.header, take);
        if (!c)
            return;
        // undone from unsynchronisation in a copy of its own; else read in place
        unsigned char content[contentmax];
        int lead = ((f.flags & grouped) ? 1 : 0) + ((f.flags & lengthfield) ? 4 : 0);
        if (unsyncall || (f.flags & unsyncs)) {
            memcpy(content, c, take);
            c = content;
            take = unsync(content, take);
        }
        if (take > lead && keepframe(tag.fields[k], k, c + lead, take - lead))
            missing &= ~(1u << k);
    }
}

static void startreader(v2reader &r, const v2shape &s)
{
    r.peek = NULL;
    r.start = 0;
    r.length = 0;
    r.pos = v2headersize;
    r.fixed = false;
    r.shape = s;
}

// Reads the tag from the window, filled from the tag's first byte after
// the header.
static void readbody(v2reader &r, v2tag &tag)
{
    v2shape &s = r.shape;
    // before v2.4 unsynchronisation covers the whole tag, and sizes count
    // the bytes undone: the window is undone once and read no further
    if (s.major < 4 && (s.flags & v2unsyncflag)) {
        r.length = unsync(r.window, r.length);
        r.fixed = true;
        s.tagend = r.start + r.length;
    }
    if (!v2findframes(&s, r.window, r.length))
        return;
    v2decidesizes(&s, {infirstwindow, &r});
    readframes(r, tag);
}

static void cleartag(v2tag &tag)
{
    tag.major = 0;
    tag.end = 0;
    tag.nextlength = 0;
    for (v2text &t : tag.fields)
        t.length = 0;
}

void readv2tagin(rawfile f, unsigned char *window, int n, v2tag &tag)
{
    cleartag(tag);
    v2shape s;
    if (n < v2headersize || !v2readheader(window, &s))
        return;
    v2reader r;
    r.f = f;
    startreader(r, s);
    tag.major = s.major;
    tag.end = s.tagend + (s.major == 4 && (s.flags & v2footerflag) ? v2headersize : 0);
    r.peek = &tag;
    // the body follows the header in the window, as a read after the header
    // would put it (the window's lead holds the header)
    r.window = window + v2headersize;
    if (!fillafter(r, v2headersize, n - v2headersize))
        return;
    readbody(r, tag);
}

void readv2bytes(unsigned char *bytes, int64_t n, v2tag &tag)
{
    cleartag(tag);
    v2shape s;
    if (n < v2headersize || !v2readheader(bytes, &s))
        return;
    v2reader r;
    r.f = rawnone;
    startreader(r, s);
    // the window is the body, the header before it kept out of an undo
    r.window = bytes + v2headersize;
    r.start = v2headersize;
    int64_t body = n < s.tagend ? n - v2headersize : s.tagend - v2headersize;
    r.length = static_cast<int>(body);
    r.shape.tagend = r.start + r.length;
    r.pos = r.shape.tagend;
    r.fixed = true;
    tag.major = s.major;
    tag.end = s.tagend;
    readbody(r, tag);
}

void readv2chunk(rawfile f, int64_t at, int64_t length, v2tag &tag)
{
    cleartag(tag);
    unsigned char *window = takewindow();
    if (!window)
        return;
    int n = length < v2window ? static_cast<int>(length) : v2window;
    if (rawseekto(f, at) == at && rawread(f, window, n) == n)
        readv2bytes(window, n, tag);
    givewindow(window);
}
