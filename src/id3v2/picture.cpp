// picture.cpp - the front cover of an ID3v2 tag, found in one pass and copied out in pieces
#include "picture.h"

#include <string.h>

#include "../platform/windowpool.h"
#include "frames.h"
#include "numbers.h"

// The tag's bytes in order, through one window, undone from
// unsynchronisation where undo says; the stored bytes up to rawend.
struct tagstream {
    rawfile f;
    unsigned char *w;
    int i, n;       // the next stored byte in w, and the stored bytes held
    int64_t next;   // the file offset of w[n], where the next read starts
    int64_t tagend; // the tag's end in the file
    bool undo;      // every 0x00 after a 0xFF goes
    bool lastff;    // the last stored byte taken was a 0xFF
    bool failed;    // the file refused a read or a positioning
};

// The file offset of the next stored byte.
static int64_t storedat(const tagstream &s)
{
    return s.next - (s.n - s.i);
}

static bool refill(tagstream &s)
{
    if (s.next >= s.tagend)
        return false;
    int64_t want = s.tagend - s.next < poolwindow ? s.tagend - s.next : poolwindow;
    int got = rawread(s.f, s.w, static_cast<int>(want));
    if (got <= 0) {
        s.failed |= got < 0;
        return false;
    }
    s.i = 0;
    s.n = got;
    s.next += got;
    return true;
}

// Puts the stream at the stored byte at file offset at, within the window
// where it holds it.
static bool seekstored(tagstream &s, int64_t at, bool lastff)
{
    s.lastff = lastff;
    if (at >= s.next - s.n && at <= s.next) {
        s.i = static_cast<int>(at - (s.next - s.n));
        return true;
    }
    if (rawseekto(s.f, at) != at) {
        s.failed = true;
        return false;
    }
    s.next = at;
    s.i = s.n = 0;
    return true;
}

// A frame's content as it is taken: its stored bytes end at rawend, and
// where count is not -1, after count bytes undone (v2.2 and v2.3 count a
// whole-tag unsynchronisation's bytes undone).
struct picturecontent {
    int64_t rawend;
    int64_t count;
};

// The next byte of the content, or -1 at its end.
static int takebyte(tagstream &s, picturecontent &c)
{
    for (;;) {
        if (c.count == 0 || storedat(s) >= c.rawend)
            return -1;
        if (s.i == s.n && !refill(s))
            return -1;
        unsigned char b = s.w[s.i++];
        bool drop = s.undo && s.lastff && b == 0;
        s.lastff = b == 0xFF;
        if (!drop) {
            if (c.count > 0)
                c.count--;
            return b;
        }
    }
}

// Passes over the rest of the content.
static void skipcontent(tagstream &s, picturecontent &c)
{
    if (c.count < 0) {
        seekstored(s, c.rawend, false);
        return;
    }
    while (takebyte(s, c) >= 0) {
    }
}

// Passes over a text in encoding enc up to its terminator: one zero byte,
// or for UTF-16 two on an even offset.
static bool skiptext(tagstream &s, picturecontent &c, int enc)
{
    bool wide = enc == 1 || enc == 2;
    for (;;) {
        int a = takebyte(s, c);
        if (a < 0)
            return false;
        if (!wide) {
            if (a == 0)
                return true;
            continue;
        }
        int b = takebyte(s, c);
        if (b < 0)
            return false;
        if (a == 0 && b == 0)
            return true;
    }
}

// v2.2 names a picture's format in three letters.
static void mimeofformat(const char *format, char *mime)
{
    static const char *const known[][2] = {
        {"JPG", "image/jpeg"}, {"PNG", "image/png"}, {"GIF", "image/gif"}, {"BMP", "image/bmp"}};
    for (const auto &k : known)
        if (!memcmp(format, k[0], 3)) {
            strcpy(mime, k[1]);
            return;
        }
    memcpy(mime, format, 3);
    mime[3] = 0;
}

// Reads the picture frame's content up to the picture's bytes into *p.
// Returns false where it holds no picture that can be read.
static bool readpicture(tagstream &s, picturecontent &c, int major, v2picture *p)
{
    int enc = takebyte(s, c);
    if (enc < 0 || enc > 3)
        return false;
    int m = 0;
    if (major == 2) {
        char format[3];
        for (char &ch : format) {
            int b = takebyte(s, c);
            if (b < 0)
                return false;
            ch = static_cast<char>(b);
        }
        mimeofformat(format, p->mime);
    } else {
        int b;
        while ((b = takebyte(s, c)) > 0)
            if (m < static_cast<int>(sizeof p->mime) - 1)
                p->mime[m++] = static_cast<char>(b);
        if (b < 0)
            return false;
        p->mime[m] = 0;
        // a link to a picture elsewhere, not a picture
        if (!strcmp(p->mime, "-->"))
            return false;
    }
    int type = takebyte(s, c);
    if (type < 0 || !skiptext(s, c, enc))
        return false;
    p->type = static_cast<unsigned char>(type);
    p->at = storedat(s);
    p->afterff = s.lastff;
    p->undo = s.undo;
    p->count = c.count;
    p->rawend = c.rawend;
    p->headn = 0;
    int b;
    while (p->headn < v2picturehead && (b = takebyte(s, c)) >= 0)
        p->head[p->headn++] = static_cast<unsigned char>(b);
    return p->headn > 0;
}

// The bytes at hand for a walk's landing test: the window, where the
// stored bytes are the tag's own.
static const unsigned char *inwindow(void *ctx, int64_t at, int n)
{
    const tagstream &s = *static_cast<const tagstream *>(ctx);
    if (s.undo || at < s.next - s.n || at + n > s.next)
        return NULL;
    return s.w + (at - (s.next - s.n));
}

// Takes n bytes of the tag itself (the frame headers' and the extended
// header's) into b. Returns how many it took.
static int takeheader(tagstream &s, unsigned char *b, int n)
{
    picturecontent all = {s.tagend, -1};
    int k = 0;
    for (int c; k < n && (c = takebyte(s, all)) >= 0;)
        b[k++] = static_cast<unsigned char>(c);
    return k;
}

static bool ispicture(const unsigned char *id, int major)
{
    return major == 2 ? !memcmp(id, "PIC", 3) : !memcmp(id, "APIC", 4);
}

// Walks the tag of shape sh from its first frame, the stream at it.
static int walkpictures(tagstream &s, const v2shape &sh, v2picture *p)
{
    bool whole = sh.major < 4 && (sh.flags & v2unsyncflag);
    int header = sh.major == 2 ? 6 : v2headersize;
    const v2bytes window = {inwindow, &s};
    bool found = false;
    v2picture candidate;
    for (int64_t at = sh.framesat; at < sh.tagend;) {
        unsigned char h[v2headersize] = {};
        int k = takeheader(s, h, header);
        if (k == 0)
            break;
        v2frame f;
        if (v2stepat(sh, h, at, window, &f) != v2stepframe)
            break;
        picturecontent c = {storedat(s) + f.size, -1};
        if (whole) {
            c.rawend = sh.tagend;
            c.count = f.size;
        }
        unsigned flags = f.flags;
        bool skip = sh.major == 3 && (flags & (v3compressed | v3encrypted));
        skip = skip || (sh.major == 4 && (flags & (v4compressed | v4encrypted)));
        if (!f.idless && !skip && f.size > 0 && ispicture(h, sh.major)) {
            int lead = 0;
            if ((sh.major == 3 && (flags & v3grouped)) || (sh.major == 4 && (flags & v4grouped)))
                lead++;
            if (sh.major == 4 && (flags & v4lengthfield))
                lead += 4;
            // v2.4 unsynchronises frame by frame: the frame's flag, or the header's for all
            if (sh.major == 4 && ((flags & v4unsync) || (sh.flags & v2unsyncflag))) {
                s.undo = true;
                s.lastff = false;
            }
            bool read = true;
            for (int i = 0; i < lead && read; i++)
                read = takebyte(s, c) >= 0;
            if (read && readpicture(s, c, sh.major, &candidate)) {
                if (!found || candidate.type == v2frontcover)
                    *p = candidate;
                if (candidate.type == v2frontcover)
                    return 1;
                found = true;
            }
        }
        skipcontent(s, c);
        s.undo = whole;
        if (s.failed)
            return -1;
        at += f.header + f.size;
    }
    if (s.failed)
        return -1;
    return found ? 1 : 0;
}

// The bytes of the first window, for the size rule, as the reader decides it.
struct picturewindow {
    const unsigned char *b;
    int n;
};
static const unsigned char *infirst(void *ctx, int64_t at, int n)
{
    const picturewindow &w = *static_cast<const picturewindow *>(ctx);
    at -= v2headersize;
    return at >= 0 && at + n <= w.n ? w.b + at : NULL;
}

int v2findpicture(rawfile f, v2picture *p)
{
    memset(p, 0, sizeof *p);
    unsigned char h[v2headersize];
    v2shape sh;
    int got = rawread(f, h, v2headersize);
    if (got < 0)
        return -1;
    if (got != v2headersize || !v2readheader(h, &sh))
        return 0;
    tagstream s = {f, takewindow(), 0, 0, v2headersize, sh.tagend, false, false, false};
    if (!s.w)
        return -1;
    int result = 0;
    bool whole = sh.major < 4 && (sh.flags & v2unsyncflag);
    if (refill(s)) {
        // the extended header, and the size rule, as the reader reads them
        bool framed;
        if (whole) {
            s.undo = true;
            unsigned char first[64];
            int n = takeheader(s, first, sizeof first);
            framed = v2findframes(&sh, first, n);
            framed = framed && seekstored(s, v2headersize, false);
            // an extended header of any size is passed over as it is undone
            picturecontent all = {s.tagend, sh.framesat - v2headersize};
            while (framed && all.count > 0)
                framed = takebyte(s, all) >= 0;
        } else {
            framed = v2findframes(&sh, s.w, s.n);
            picturewindow w = {s.w, s.n};
            if (framed)
                v2decidesizes(&sh, {infirst, &w});
            framed = framed && seekstored(s, sh.framesat, false);
        }
        result = framed ? walkpictures(s, sh, p) : 0;
    }
    if (s.failed)
        result = -1;
    givewindow(s.w);
    return result;
}

int64_t v2copypicture(rawfile f, const v2picture &p, rawfile out)
{
    unsigned char *w = takewindow();
    if (!w)
        return -1;
    int64_t written = 0, rest = p.rawend - p.at, count = p.count;
    bool lastff = p.afterff;
    int64_t result = rawseekto(f, p.at) == p.at ? 0 : -1;
    while (result == 0 && rest > 0 && count != 0) {
        int got = rawread(f, w, static_cast<int>(rest < poolwindow ? rest : poolwindow));
        if (got <= 0) {
            result = got < 0 ? -1 : 0;
            break;
        }
        rest -= got;
        int n = got;
        if (p.undo) {
            // undone in place: what is kept never lies after what it came from
            n = 0;
            for (int i = 0; i < got && count != 0; i++) {
                bool drop = lastff && w[i] == 0;
                lastff = w[i] == 0xFF;
                if (drop)
                    continue;
                w[n++] = w[i];
                count -= count > 0;
            }
        } else if (count >= 0) {
            n = count < got ? static_cast<int>(count) : got;
            count -= n;
        }
        if (rawwrite(out, w, n) != n)
            result = -2;
        written += n;
    }
    givewindow(w);
    return result < 0 ? result : written;
}

const char *v2pictureextension(const v2picture &p)
{
    static const struct {
        const char *magic;
        int n;
        const char *extension;
    } kinds[] = {{"\xFF\xD8\xFF", 3, ".jpg"},
                 {"\x89PNG\r\n\x1A\n", 8, ".png"},
                 {"GIF87a", 6, ".gif"},
                 {"GIF89a", 6, ".gif"},
                 {"BM", 2, ".bmp"}};
    for (const auto &k : kinds)
        if (p.headn >= k.n && !memcmp(p.head, k.magic, k.n))
            return k.extension;
    return ".bin";
}
