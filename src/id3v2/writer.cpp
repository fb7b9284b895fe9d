// writer.cpp - the ID3v2 rewrite: frames walked once, each copied, replaced or left out
#include "writer.h"

#include <stdlib.h>
#include <string.h>

#include "../platform/codepage.h"
#include "numbers.h"

// Flags of an extended header.
constexpr unsigned v3crcflag = 0x8000; // the two flag bytes of v2.3, big-endian
constexpr unsigned char v4crcflag = 0x20;

// Flags of a frame, the two bytes big-endian: those each version defines,
// and those that make a frame's bytes other than its content.
constexpr unsigned v3known = 0xE0E0, v3packed = 0x00E0;
constexpr unsigned v4known = 0x704F, v4packed = 0x004C;

constexpr int frameheadersize = 10;
constexpr int languagesize = 3;

v2verdict v2lookheader(const unsigned char *h, int64_t *total)
{
    if (memcmp(h, "ID3", 3) != 0)
        return v2absent;
    if (h[3] == 2)
        return v2oldformat;
    if (h[3] < 3 || h[3] > 4 || h[4] == 0xFF)
        return v2unknown;
    v2shape s;
    if (!v2readheader(h, &s)) // a flag the version lacks, or a size that is none
        return syncsafe(h + 6) && syncsafe32(h + 6) != 0 ? v2unknown : v2damaged;
    if (s.flags & v2unsyncflag)
        return v2unsynced;
    if (s.flags & v2footerflag)
        return v2footer;
    *total = s.tagend;
    return *total > v2sizemax ? v2toolarge : v2ok;
}

// The bytes a changed frame takes at most, with its header: text of length
// bytes of UTF-8 is at most twice that in UTF-16, with a byte order mark; a
// comment adds its language and an empty description.
static int64_t framemax(int length)
{
    return frameheadersize + 1 + languagesize + 4 + 2 + 2 * static_cast<int64_t>(length);
}

int64_t v2roomfor(int64_t total, const fieldchange changes[fieldcount])
{
    int64_t room = total;
    for (int k = 0; k < fieldcount; k++)
        if (changes[k].action == fieldput)
            room += framemax(changes[k].length);
    return room;
}

// The IDs written for each field, in the order of tagfield.
static const char *const fieldids[fieldcount] = {"TIT2", "TPE1", "TALB", "TCON", "TRCK",
                                                 "TYER", "COMM", "TPE2", "TPOS"};

// True if each character of the UTF-8 text has an ISO-8859-1 form that the
// code page reads as the same character, so that every reader of the frame,
// this module's own included, takes the bytes alike.
static bool latin1text(const char *text, int length)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text), *end = s + length;
    while (s < end) {
        if (*s < 0x80) {
            s++;
            continue;
        }
        if ((s[0] & 0xE0) != 0xC0 || s + 1 >= end)
            return false;
        unsigned c = (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
        unsigned char form[2];
        if (c < 0xA0 || c > 0xFF || cpfromunicode(c, form) != 1 || form[0] != c)
            return false;
        s += 2;
    }
    return true;
}

// Puts the UTF-8 text as little-endian UTF-16 after a byte order mark.
// Returns the bytes put.
static int64_t pututf16(unsigned char *out, const char *text, int length)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text), *end = s + length;
    int64_t n = 0;
    out[n++] = 0xFF;
    out[n++] = 0xFE;
    while (s < end) {
        unsigned c = *s;
        int k = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (k > 1) {
            c &= 0x3Fu >> (k - 1);
            for (int i = 1; i < k && s + i < end; i++)
                c = c << 6 | (s[i] & 0x3Fu);
        }
        s += k;
        if (c >= 0x10000) {
            unsigned v = c - 0x10000, high = 0xD800 + (v >> 10), low = 0xDC00 + (v & 0x3FF);
            out[n++] = static_cast<unsigned char>(high);
            out[n++] = static_cast<unsigned char>(high >> 8);
            c = low;
        }
        out[n++] = static_cast<unsigned char>(c);
        out[n++] = static_cast<unsigned char>(c >> 8);
    }
    return n;
}

// Puts field k's new frame at out, for a tag of version major; a comment
// takes the language at language. Returns the bytes put.
static int64_t putframe(unsigned char *out, int k, const fieldchange &change, int major,
                        const unsigned char *language)
{
    const char *id = k == fieldyear && major == 4 ? "TDRC" : fieldids[k];
    memcpy(out, id, 4);
    out[8] = out[9] = 0;
    unsigned char *c = out + frameheadersize;
    int64_t n = 1;
    unsigned char encoding = major == 4 ? 3 : latin1text(change.text, change.length) ? 0 : 1;
    c[0] = encoding;
    if (k == fieldcomment) {
        memcpy(c + n, language, languagesize);
        n += languagesize;
        if (encoding == 1) { // the empty description as UTF-16: its mark and terminator
            memcpy(c + n, "\xFF\xFE\0\0", 4);
            n += 4;
        } else {
            c[n++] = 0;
        }
    }
    if (encoding == 1) {
        n += pututf16(c + n, change.text, change.length);
    } else if (encoding == 3) {
        memcpy(c + n, change.text, change.length);
        n += change.length;
    } else {
        const unsigned char *s = reinterpret_cast<const unsigned char *>(change.text);
        // latin1text let through ASCII and two-byte sequences alone
        for (int i = 0; i < change.length; i++) {
            unsigned char b = s[i];
            if (b >= 0x80)
                b = static_cast<unsigned char>((b & 0x1F) << 6 | (s[++i] & 0x3F));
            c[n++] = b;
        }
    }
    if (major == 4)
        putsyncsafe32(out + 4, static_cast<uint32_t>(n));
    else
        putplain32(out + 4, static_cast<uint32_t>(n));
    return frameheadersize + n;
}

// Finds where the frames of old (n bytes in memory, its header first) begin
// into *s, with the size rule and the extended header's absence as the walk
// of the file decided them (a frame left in the file may have stood where an
// extended header would). Returns v2ok,
// or why the extended header bars a rewrite: one of a size the version does
// not define, or one that does not fit (v2damaged); a checksum of the
// frames, which a rewrite would make false (v2checksum).
static v2verdict framesof(const v2held &old, int64_t n, v2shape *s)
{
    if (!v2readheader(old.bytes, s))
        return v2damaged;
    s->tagend = n;
    s->plainsizes = old.plainsizes;
    s->noextended = old.noextended;
    if (!old.noextended &&
        (!v2findframes(s, old.bytes + v2headersize, n - v2headersize) || s->oddextended))
        return v2damaged;
    if (s->framesat == v2headersize)
        return v2ok;
    const unsigned char *e = old.bytes + v2headersize;
    bool crc = old.bytes[3] == 3 ? ((static_cast<unsigned>(e[4]) << 8 | e[5]) & v3crcflag) != 0
                                 : (e[5] & v4crcflag) != 0;
    return crc ? v2checksum : v2ok;
}

// The held tag's bytes in memory, for the walk. Where a frame left in the
// file was cut out, the walk lands on something that ends a frame before it
// (zero bytes, as the padding begins), however few bytes of the tag are left
// after the cut in memory.
static const unsigned char *inmemory(void *ctx, int64_t at, int n)
{
    const v2held &old = *static_cast<const v2held *>(ctx);
    static const unsigned char cut[4] = {};
    for (int i = 0; i < old.count; i++)
        if (old.spans[i].cut == at && n <= 4)
            return cut;
    return at >= 0 && at + n <= old.length ? old.bytes + at : NULL;
}

// One frame of the walk: its header, its content's size, and what the
// rewrite does with it.
struct walked {
    const unsigned char *h;
    int64_t size;
    int field;     // the tagfield it shows, or -1: a frame tavisk does not own
    bool changing; // its field changes: it is replaced or left out
    bool dropped;  // a frame of no content or of no ID, which the rewrite leaves out
};

// Steps from the frame at *at of old (s its shape, s.tagend its bytes in
// memory) to the next into *w. Returns 1 with a frame, 0 at the padding or
// the end, or -1 with why the frame cannot be rewritten in *verdict.
static int walkframe(const v2shape &s, const v2held &old, int64_t *at,
                     const fieldchange changes[fieldcount], walked *w, v2verdict *verdict)
{
    int major = s.major;
    if (*at >= s.tagend)
        return 0;
    v2frame f;
    v2step step = v2stepat(s, old.bytes + *at, *at, {inmemory, const_cast<v2held *>(&old)}, &f);
    if (step != v2stepframe) {
        *verdict = v2damaged;
        return step == v2stepend ? 0 : -1;
    }
    const unsigned char *h = old.bytes + *at;
    int64_t size = f.size;
    const unsigned char *content = h + frameheadersize;
    unsigned flags = f.flags;
    bool packed = flags & (major == 4 ? v4packed : v3packed);
    bool unsynced = major == 4 && (flags & v4unsync);
    int k = v2fieldofframe(s, h, f);
    bool changing = k >= 0 && changes[k].action != fieldkeep;
    if (changing && (packed || unsynced)) { // not even its description can be read
        *verdict = packed ? v2packed : v2unsynced;
        return -1;
    }
    // a comment with a description (iTunNORM and the like) is no comment
    if (k == fieldcomment && (packed || unsynced || v2commenttext(content, size) < 0)) {
        k = -1;
        changing = false;
    }
    if (changing && (flags & ~(major == 4 ? v4known : v3known))) {
        *verdict = v2unknown;
        return -1;
    }
    // an empty frame (an old Windows Media Player's) or one of no ID holds
    // nothing a player shows, and stops some readers: the rewrite leaves it out
    bool dropped = size == 0 || f.idless;
    if (dropped)
        k = -1, changing = false;
    *w = {h, size, k, changing, dropped};
    *at += frameheadersize + size;
    return 1;
}

// True if the n bytes at bytes are all zero.
static bool allzero(const unsigned char *bytes, int64_t n)
{
    static const unsigned char zeros[256] = {};
    for (; n >= static_cast<int64_t>(sizeof zeros); bytes += sizeof zeros, n -= sizeof zeros)
        if (memcmp(bytes, zeros, sizeof zeros) != 0)
            return false;
    return memcmp(bytes, zeros, n) == 0;
}

// Puts the frame w at out + *n as the rewrite asks: a kept frame as it is,
// the first frame of a field to put as the new one, any other of a changing
// field not at all. Returns true if its bytes went in as they were.
static bool putwalked(const walked &w, const fieldchange changes[fieldcount], const v2shape &s,
                      bool done[fieldcount], unsigned char *out, int64_t *n)
{
    int major = s.major;
    if (w.dropped)
        return false;
    if (!w.changing) {
        memcpy(out + *n, w.h, frameheadersize + w.size);
        // plain sizes of v2.4 (iTunes) are written as the version says
        if (s.plainsizes)
            putsyncsafe32(out + *n + 4, static_cast<uint32_t>(w.size));
        *n += frameheadersize + w.size;
        return true;
    }
    if (changes[w.field].action == fieldput && !done[w.field]) {
        unsigned char language[languagesize] = {'e', 'n', 'g'};
        if (w.field == fieldcomment && w.size >= 1 + languagesize)
            memcpy(language, w.h + frameheadersize + 1, languagesize);
        *n += putframe(out + *n, w.field, changes[w.field], major, language);
        done[w.field] = true;
    }
    return false;
}

// Puts the spans of old cut at offset at (from *next on, in the order of
// their cuts) at offset n of out, as spans of out; *left counts the bytes
// of the spans put so far. Sets *moved where one lands elsewhere in the
// file than it was.
static void putspans(const v2held &old, int64_t at, int *next, int64_t n, rewritespan *spans,
                     int64_t *left, bool *moved)
{
    for (; *next < old.count && old.spans[*next].cut == at; ++*next) {
        const rewritespan &s = old.spans[*next];
        if (n + *left != s.from)
            *moved = true;
        spans[*next] = {n, s.from, s.size};
        *left += s.size;
    }
}

v2verdict v2rebuild(const v2held &old, const fieldchange changes[fieldcount], v2order order,
                    unsigned char *out, int64_t room, int64_t *made, rewritespan *spans,
                    bool *moved)
{
    int64_t total, length = old.length;
    v2verdict verdict = length >= v2headersize ? v2lookheader(old.bytes, &total) : v2damaged;
    if (verdict != v2ok)
        return verdict;
    if (total != old.total || room < v2roomfor(length, changes))
        return v2damaged;
    v2shape s;
    if ((verdict = framesof(old, length, &s)) != v2ok)
        return verdict;
    int64_t start = s.framesat;
    for (int i = 0; i < old.count; i++)
        if (old.spans[i].cut < start)
            return v2damaged; // a span is a frame: it lies among the frames
    memcpy(out, old.bytes, start);
    if (s.noextended) // the flag of an extended header that is not there goes
        out[5] &= ~v2extendedflag;
    int64_t n = start, at = start, left = 0;
    bool done[fieldcount] = {};
    int next = 0;
    *moved = false;
    walked w;
    int step;
    // first pass: every frame in its place, or, with v2ownedlast, the frames
    // of other programs alone; then the shown ones after them. A frame is
    // where it was in the file where it has as many bytes before it in
    // memory as it had: the spans before it are the same ones
    for (;;) {
        putspans(old, at, &next, n, spans, &left, moved);
        int64_t from = at;
        if ((step = walkframe(s, old, &at, changes, &w, &verdict)) != 1)
            break;
        if (order == v2ownedlast && w.field >= 0)
            continue;
        bool there = n == from;
        if (putwalked(w, changes, s, done, out, &n) && !there && w.field < 0)
            *moved = true;
    }
    if (step < 0)
        return verdict;
    if (next < old.count || !allzero(old.bytes + at, length - at))
        return v2damaged; // a span after the frames, or bytes in the padding
    for (int64_t from = start; order == v2ownedlast;) {
        if (walkframe(s, old, &from, changes, &w, &verdict) != 1)
            break;
        if (w.field >= 0)
            putwalked(w, changes, s, done, out, &n);
    }
    for (int k = 0; k < fieldcount; k++) {
        if (changes[k].action == fieldput && !done[k]) {
            unsigned char language[languagesize] = {'e', 'n', 'g'};
            n += putframe(out + n, k, changes[k], s.major, language);
        }
    }
    *made = n;
    return v2ok;
}

void v2settotal(unsigned char *out, int64_t made, int64_t total, int64_t left)
{
    memset(out + made, 0, total - left - made);
    putsyncsafe32(out + 6, static_cast<uint32_t>(total - v2headersize));
    if (out[3] == 3 && (out[5] & v2extendedflag))
        putplain32(out + v2headersize + 6, static_cast<uint32_t>(total - left - made));
}

// The frames a tag leaves in the file when a save reads it: those of other
// programs (never a comment, whose description says whose it is) of this
// many bytes or more, pictures above all.
constexpr int64_t holemin = 4096;

// The bytes one read of v2readheld asks for at least.
constexpr int64_t heldchunk = 4096;

// The tag being read: its bytes in memory so far (length), those read past
// them (have), and where in the file the next frame begins (at).
struct heldread {
    rawfile f;
    v2held *held;
    int64_t have, at;
    int64_t pos;   // where the file is positioned
    int64_t limit; // the walk's bytes not at hand lie from here on
    unsigned char probe[16];
};

// Makes at least need bytes past the held ones read. Returns false where
// the file ends first or the system refuses.
static bool fill(heldread &r, int64_t need)
{
    if (r.have >= need)
        return true;
    int64_t rest = r.held->total - r.at - r.have;
    int64_t want = need - r.have < heldchunk ? heldchunk : need - r.have;
    if (want > rest)
        want = rest;
    if (want < need - r.have)
        return false;
    int64_t from = r.at + r.have;
    if (r.pos != from && rawseekto(r.f, from) != from)
        return false;
    // a read that reaches the tag's end takes the bytes after it along
    v2held &h = *r.held;
    int after = from + want == h.total ? static_cast<int>(sizeof h.next) : 0;
    unsigned char *to = h.bytes + h.length + r.have;
    int got = rawread(r.f, to, static_cast<int>(want) + after);
    r.pos = from + (got > 0 ? got : 0);
    if (got < want)
        return false;
    if (got > want) {
        h.nextlength = static_cast<int>(got - want);
        memcpy(h.next, to + want, h.nextlength);
    }
    r.have += want;
    return true;
}

// The walk's look at the tag in the file: the bytes read past the held
// ones, else a small read of their own (up to r.limit).
static const unsigned char *infile(void *ctx, int64_t at, int n)
{
    heldread &r = *static_cast<heldread *>(ctx);
    if (at >= r.at && at + n <= r.at + r.have)
        return r.held->bytes + r.held->length + (at - r.at);
    if (at + n > r.limit || n > static_cast<int>(sizeof r.probe) || rawseekto(r.f, at) != at)
        return NULL;
    int got = rawread(r.f, r.probe, n);
    r.pos = at + (got > 0 ? got : 0);
    return got == n ? r.probe : NULL;
}

// Takes the next size bytes of the tag into memory.
static bool take(heldread &r, int64_t size)
{
    if (!fill(r, size))
        return false;
    r.held->length += size;
    r.have -= size;
    r.at += size;
    return true;
}

// Leaves the next size bytes of the tag, a frame, in the file, as a span.
static bool leave(heldread &r, int64_t size)
{
    v2held &h = *r.held;
    h.spans[h.count++] = {h.length, r.at, size};
    r.at += size;
    if (r.have >= size) {
        memmove(h.bytes + h.length, h.bytes + h.length + size, r.have - size);
        r.have -= size;
        return true;
    }
    r.have = 0;
    return true;
}

int v2readheld(rawfile f, const unsigned char *h, int64_t total, v2held *held)
{
    // room for the bytes after the tag that its last read takes along
    held->bytes = static_cast<unsigned char *>(malloc(total + sizeof held->next));
    held->nextlength = 0;
    if (!held->bytes)
        return -1;
    memcpy(held->bytes, h, v2headersize);
    held->length = v2headersize;
    held->total = total;
    held->count = 0;
    held->plainsizes = false;
    held->noextended = false;
    heldread r = {f, held, 0, v2headersize, v2headersize, total, {}};
    v2shape s;
    if (!v2readheader(h, &s))
        return take(r, total - v2headersize) ? 1 : 0;
    // the extended header, by the walk's reading of it; one it cannot
    // measure is read with the rest, for the rewrite to judge
    int64_t first = total - v2headersize < 16 ? total - v2headersize : 16;
    if (!fill(r, first))
        return 0;
    if (!v2findframes(&s, held->bytes + held->length, r.have))
        return take(r, total - v2headersize) ? 1 : 0;
    if (!take(r, s.framesat - v2headersize))
        return 0;
    // the size rule from what the reader's first window shows of the tag
    r.limit = v2headersize + v2window < total ? v2headersize + v2window : total;
    v2decidesizes(&s, {infile, &r});
    r.limit = total;
    held->plainsizes = s.plainsizes;
    held->noextended = s.noextended;
    while (r.at < total) {
        int64_t rest = total - r.at;
        if (!fill(r, rest < frameheadersize ? rest : frameheadersize))
            return 0;
        v2frame fr;
        // the padding, or damage, is read whole: the rewrite judges it
        if (v2stepat(s, held->bytes + held->length, r.at, {infile, &r}, &fr) != v2stepframe)
            return take(r, rest) ? 1 : 0;
        int64_t size = fr.header + fr.size;
        // a comment is the field's, whatever its description; frames whose
        // sizes the rewrite writes anew stay in memory
        bool left = v2fieldofframe(s, held->bytes + held->length, fr) < 0 && !s.plainsizes &&
                    size >= holemin && held->count < rewritespanmax;
        if (!(left ? leave(r, size) : take(r, size)))
            return 0;
    }
    return 1;
}
