// writer.cpp - the ID3v2 rewrite: frames walked once, each copied, replaced or left out
#include "writer.h"

#include <stdlib.h>
#include <string.h>

#include "../platform/codepage.h"
#include "numbers.h"

// Flags of the tag header, and of an extended header.
constexpr unsigned char unsyncflag = 0x80, extendedflag = 0x40, experimentalflag = 0x20,
                        footerflag = 0x10;
constexpr unsigned v3crcflag = 0x8000; // the two flag bytes of v2.3, big-endian
constexpr unsigned char v4crcflag = 0x20;

// Flags of a frame, the two bytes big-endian: those each version defines,
// and those that make a frame's bytes other than its content.
constexpr unsigned v3known = 0xE0E0, v3packed = 0x00E0;
constexpr unsigned v4known = 0x704F, v4packed = 0x004C, v4unsync = 0x0002;

constexpr int frameheadersize = 10;
constexpr int languagesize = 3;

v2verdict v2lookheader(const unsigned char *h, int64_t *total)
{
    if (memcmp(h, "ID3", 3) != 0)
        return v2absent;
    if (h[3] == 2)
        return v2oldformat;
    if (h[3] < 2 || h[3] > 4 || h[4] == 0xFF)
        return v2unknown;
    unsigned char known = unsyncflag | extendedflag | experimentalflag;
    if (h[3] == 4)
        known |= footerflag;
    if (h[5] & ~known)
        return v2unknown;
    if (h[5] & unsyncflag)
        return v2unsynced;
    if (h[5] & footerflag)
        return v2footer;
    if (!syncsafe(h + 6))
        return v2damaged;
    *total = v2headersize + static_cast<int64_t>(syncsafe32(h + 6));
    return *total > v2sizemax ? v2toolarge : v2ok;
}

// The bytes a changed frame takes at most, with its header: text of length
// bytes of UTF-8 is at most twice that in UTF-16, with a byte order mark; a
// comment adds its language and an empty description.
static int64_t framemax(int length)
{
    return frameheadersize + 1 + languagesize + 4 + 2 + 2 * static_cast<int64_t>(length);
}

int64_t v2roomfor(int64_t total, const v2change changes[v2fieldcount])
{
    int64_t room = total;
    for (int k = 0; k < v2fieldcount; k++)
        if (changes[k].action == v2put)
            room += framemax(changes[k].length);
    return room;
}

// The IDs written for each field, in the order of v2field.
static const char *const fieldids[v2fieldcount] = {"TIT2", "TPE1", "TALB", "TCON",
                                                   "TRCK", "TYER", "COMM"};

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
static int64_t putframe(unsigned char *out, int k, const v2change &change, int major,
                        const unsigned char *language)
{
    const char *id = k == v2year && major == 4 ? "TDRC" : fieldids[k];
    memcpy(out, id, 4);
    out[8] = out[9] = 0;
    unsigned char *c = out + frameheadersize;
    int64_t n = 1;
    unsigned char encoding = major == 4 ? 3 : latin1text(change.text, change.length) ? 0 : 1;
    c[0] = encoding;
    if (k == v2comment) {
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

// Where the frames of the tag begin, past an extended header; 0 where it
// is damaged (its verdict in *verdict).
static int64_t framesstart(const unsigned char *old, int64_t total, v2verdict *verdict)
{
    int64_t at = v2headersize;
    if (!(old[5] & extendedflag))
        return at;
    *verdict = v2damaged;
    if (at + 6 > total)
        return 0;
    const unsigned char *e = old + at;
    int64_t size;
    if (old[3] == 3) {
        size = 4 + static_cast<int64_t>(plain32(e));
        if (size != 10 && size != 14)
            return 0;
        if ((static_cast<unsigned>(e[4]) << 8 | e[5]) & v3crcflag) {
            *verdict = v2checksum;
            return 0;
        }
    } else {
        if (!syncsafe(e))
            return 0;
        size = syncsafe32(e);
        if (size < 6 || e[4] != 1)
            return 0;
        if (e[5] & v4crcflag) {
            *verdict = v2checksum;
            return 0;
        }
    }
    if (at + size > total)
        return 0;
    *verdict = v2ok;
    return at + size;
}

// One frame of the walk: its header, its content's size, and what the
// rewrite does with it.
struct walked {
    const unsigned char *h;
    int64_t size;
    int field;     // the v2field it shows, or -1: a frame tavisk does not own
    bool changing; // its field changes: it is replaced or left out
};

// The bytes of the frame whose header is at h, rest bytes before the tag's
// end, header included; -1 where they are no frame header of version major
// (an ID outside A-Z0-9, a v2.4 size that is not syncsafe) or the frame
// runs past the end.
static int64_t framebytes(const unsigned char *h, int major, int64_t rest)
{
    if (rest < frameheadersize || !idchar(h[0]) || !idchar(h[1]) || !idchar(h[2]) ||
        !idchar(h[3]) || (major == 4 && !syncsafe(h + 4)))
        return -1;
    int64_t size =
        frameheadersize + static_cast<int64_t>(major == 4 ? syncsafe32(h + 4) : plain32(h + 4));
    return size <= rest ? size : -1;
}

// Steps from the frame at *at of old (total bytes) to the next into *w.
// Returns 1 with a frame, 0 at the padding or the end, or -1 with why the
// frame cannot be rewritten in *verdict.
static int walkframe(const unsigned char *old, int64_t total, int64_t *at,
                     const v2change changes[v2fieldcount], walked *w, v2verdict *verdict)
{
    int major = old[3];
    if (*at >= total || old[*at] == 0)
        return 0;
    const unsigned char *h = old + *at;
    *verdict = v2damaged;
    int64_t size = framebytes(h, major, total - *at) - frameheadersize;
    if (size <= 0) // no frame, or one of no content
        return -1;
    const unsigned char *content = h + frameheadersize;
    unsigned flags = static_cast<unsigned>(h[8]) << 8 | h[9];
    bool packed = flags & (major == 4 ? v4packed : v3packed);
    bool unsynced = major == 4 && (flags & v4unsync);
    int k = v2fieldof(h, major);
    bool changing = k >= 0 && changes[k].action != v2keep;
    if (changing && (packed || unsynced)) { // not even its description can be read
        *verdict = packed ? v2packed : v2unsynced;
        return -1;
    }
    // a comment with a description (iTunNORM and the like) is no comment
    if (k == v2comment && (packed || unsynced || v2commenttext(content, size) < 0)) {
        k = -1;
        changing = false;
    }
    if (changing && (flags & ~(major == 4 ? v4known : v3known))) {
        *verdict = v2unknown;
        return -1;
    }
    *w = {h, size, k, changing};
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
static bool putwalked(const walked &w, const v2change changes[v2fieldcount], int major,
                      bool done[v2fieldcount], unsigned char *out, int64_t *n)
{
    if (!w.changing) {
        memcpy(out + *n, w.h, frameheadersize + w.size);
        *n += frameheadersize + w.size;
        return true;
    }
    if (changes[w.field].action == v2put && !done[w.field]) {
        unsigned char language[languagesize] = {'e', 'n', 'g'};
        if (w.field == v2comment && w.size >= 1 + languagesize)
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

v2verdict v2rebuild(const v2held &old, const v2change changes[v2fieldcount], v2order order,
                    unsigned char *out, int64_t room, int64_t *made, rewritespan *spans,
                    bool *moved)
{
    int64_t total, length = old.length;
    v2verdict verdict = length >= v2headersize ? v2lookheader(old.bytes, &total) : v2damaged;
    if (verdict != v2ok)
        return verdict;
    if (total != old.total || room < v2roomfor(length, changes))
        return v2damaged;
    int major = old.bytes[3];
    int64_t start = framesstart(old.bytes, length, &verdict);
    if (start == 0)
        return verdict;
    for (int i = 0; i < old.count; i++)
        if (old.spans[i].cut < start)
            return v2damaged; // a span is a frame: it lies among the frames
    memcpy(out, old.bytes, start);
    int64_t n = start, at = start, left = 0;
    bool done[v2fieldcount] = {};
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
        if ((step = walkframe(old.bytes, length, &at, changes, &w, &verdict)) != 1)
            break;
        if (order == v2ownedlast && w.field >= 0)
            continue;
        bool there = n == from;
        if (putwalked(w, changes, major, done, out, &n) && !there && w.field < 0)
            *moved = true;
    }
    if (step < 0)
        return verdict;
    if (next < old.count || !allzero(old.bytes + at, length - at))
        return v2damaged; // a span after the frames, or bytes in the padding
    for (int64_t from = start; order == v2ownedlast;) {
        if (walkframe(old.bytes, length, &from, changes, &w, &verdict) != 1)
            break;
        if (w.field >= 0)
            putwalked(w, changes, major, done, out, &n);
    }
    for (int k = 0; k < v2fieldcount; k++) {
        if (changes[k].action == v2put && !done[k]) {
            unsigned char language[languagesize] = {'e', 'n', 'g'};
            n += putframe(out + n, k, changes[k], major, language);
        }
    }
    *made = n;
    return v2ok;
}

void v2settotal(unsigned char *out, int64_t made, int64_t total, int64_t left)
{
    memset(out + made, 0, total - left - made);
    putsyncsafe32(out + 6, static_cast<uint32_t>(total - v2headersize));
    if (out[3] == 3 && (out[5] & extendedflag))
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
    int got = rawread(r.f, r.held->bytes + r.held->length + r.have, static_cast<int>(want));
    if (got != want)
        return false;
    r.have += got;
    return true;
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
    return rawseekto(r.f, r.at) == r.at;
}

int v2readheld(rawfile f, const unsigned char *h, int64_t total, v2held *held)
{
    held->bytes = static_cast<unsigned char *>(malloc(total));
    if (!held->bytes)
        return -1;
    memcpy(held->bytes, h, v2headersize);
    held->length = v2headersize;
    held->total = total;
    held->count = 0;
    heldread r = {f, held, 0, v2headersize};
    int major = h[3];
    // the extended header by its size; one that cannot be measured is read
    // with the rest, for the rewrite to judge
    if ((h[5] & extendedflag) && fill(r, 4)) {
        const unsigned char *e = held->bytes + held->length;
        int64_t size = major == 3 ? 4 + static_cast<int64_t>(plain32(e)) : syncsafe32(e);
        if (size >= 4 && size <= total - r.at && !take(r, size))
            return 0;
    }
    while (r.at < total) {
        int64_t rest = total - r.at;
        if (!fill(r, rest < frameheadersize ? rest : frameheadersize))
            return 0;
        const unsigned char *fh = held->bytes + held->length;
        int64_t size = framebytes(fh, major, rest);
        // the padding, or damage, is read whole: the rewrite judges it
        if (size < 0)
            return take(r, rest) ? 1 : 0;
        bool others = v2fieldof(fh, major) < 0 && memcmp(fh, "COMM", 4) != 0;
        bool left = others && size >= holemin && held->count < rewritespanmax;
        if (!(left ? leave(r, size) : take(r, size)))
            return 0;
    }
    return 1;
}
