// frames.cpp - the walk over an ID3v2 tag's frames
#include "frames.h"

#include <string.h>

#include "../platform/windowpool.h"
#include "numbers.h"

// Turns the first bytes of an ID3v2 tag into a v2shape, then steps over the frames one header at a
// time. The order matters: v2readheader fills the whole shape, v2findframes moves framesat past an
// extended header, and v2decidesizes tries the size rule by walking, after which v2stepat can give
// each frame's span. v2shapebytes runs the three on bytes in memory. Offsets count from the
// header's first byte.
bool v2readheader(const unsigned char *h, v2shape *s)
{
    if (memcmp(h, "ID3", 3) != 0 || h[3] < 2 || h[3] > 4 || h[4] == 0xFF || !syncsafe(h + 6))
        return false;
    int major = h[3];
    unsigned char known = major == 2 ? v2unsyncflag
                          : major == 3
                              ? v2unsyncflag | v2extendedflag | v2experimentalflag
                              : v2unsyncflag | v2extendedflag | v2experimentalflag | v2footerflag;
    uint32_t size = syncsafe32(h + 6);
    if ((h[5] & ~known) || size == 0)
        return false;
    *s = {major, h[5], v2headersize + static_cast<int64_t>(size), v2headersize, false,
          false, false};
    return true;
}

// True if the n bytes at b (4 at most looked at) begin a frame ID of
// version major, or the padding.
static bool beginsframe(int major, const unsigned char *b, int64_t n)
{
    // Padding passes as well, so a caller that needs a real ID must test b[0] itself.
    if (n < 1 || b[0] == 0)
        return n >= 1;
    int idlen = major == 2 ? 3 : 4;
    if (n < idlen)
        return false;
    for (int i = 0; i < 3; i++)
        if (!idchar(b[i]))
            return false;
    return major == 2 || idchar(b[3]) || (major == 3 && b[3] == 0);
}

bool v2findframes(v2shape *s, const unsigned char *b, int64_t n)
{
    s->framesat = v2headersize;
    if (s->major == 2 || !(s->flags & v2extendedflag))
        return true;
    // Keeps bytes past a short tag from being read as its extended header.
    int64_t room = s->tagend - v2headersize;
    if (n > room)
        n = room;
    if (n < 4)
        return false;
    int64_t size;
    bool defined;
    if (s->major == 3) {
        // The v2.3 size leaves out its own four bytes, so a stored 6 gives 10; the v2.4 size
        // counts them.
        size = 4 + static_cast<int64_t>(plain32(b));
        defined = size == 10 || size == 14;
    } else {
        size = syncsafe32(b);
        defined = syncsafe(b) && size >= 6 && n >= 5 && b[4] == 1;
    }
    // The zero test matters because beginsframe takes zero as padding: a v2.3 size of 00 00 00 08
    // must go on as an odd header of 12 bytes.
    if (!defined && beginsframe(s->major, b, n) && b[0] != 0) {
        s->noextended = true;
        return true;
    }
    if (size < 4 || size > room)
        return false;
    s->oddextended = !defined;
    s->framesat = v2headersize + size;
    return true;
}

// True if a frame, the padding or the tag's end is at offset at; bytes not
// at hand are taken for one.
static bool landsonframe(const v2shape &s, int64_t at, const v2bytes &b)
{
    if (at == s.tagend)
        return true;
    if (at > s.tagend)
        return false;
    int64_t rest = s.tagend - at;
    int n = rest < 4 ? static_cast<int>(rest) : 4;
    const unsigned char *p = b.at(b.ctx, at, n);
    return !p || beginsframe(s.major, p, n);
}

v2step v2stepat(const v2shape &s, const unsigned char *h, int64_t at, const v2bytes &b, v2frame *f)
{
    int64_t rest = s.tagend - at;
    // The order spares reading h when no byte remains.
    if (rest <= 0 || h[0] == 0)
        return v2stepend;
    int header = s.major == 2 ? 6 : 10;
    if (rest < header)
        return v2stepdamaged;
    int64_t size;
    unsigned flags = 0;
    if (s.major == 2) {
        size = static_cast<int64_t>(h[3]) << 16 | h[4] << 8 | h[5];
    } else {
        flags = static_cast<unsigned>(h[8]) << 8 | h[9];
        if (s.major == 4 && !s.plainsizes) {
            if (!syncsafe(h + 4))
                return v2stepdamaged;
            size = syncsafe32(h + 4);
        } else {
            size = plain32(h + 4);
        }
    }
    // The content may end exactly at the tag's end, but not past it.
    if (size > rest - header)
        return v2stepdamaged;
    bool isid = beginsframe(s.major, h, header);
    if (!isid && !landsonframe(s, at + header + size, b))
        return v2stepdamaged;
    *f = {at, header, size, flags, !isid};
    return v2stepframe;
}

// True if the frames of s walk to the padding or the tag's end (or to bytes
// not at hand) with s's size rule.
static bool walks(const v2shape &s, const v2bytes &b)
{
    int64_t at = s.framesat;
    for (;;) {
        int64_t rest = s.tagend - at;
        int n = rest < 10 ? static_cast<int>(rest) : 10;
        if (n <= 0)
            return true;
        const unsigned char *h = b.at(b.ctx, at, n);
        if (!h)
            return true;
        v2frame f;
        v2step step = v2stepat(s, h, at, b, &f);
        if (step != v2stepframe)
            return step == v2stepend;
        // Moves on by at least the header, so frames of size 0 cannot hold the loop.
        at += f.header + f.size;
    }
}

void v2decidesizes(v2shape *s, const v2bytes &b)
{
    s->plainsizes = false;
    // A plain size of 257 (00 00 01 01) reads as 129 when syncsafe, so the walk lands 128 bytes
    // short, usually on no frame.
    if (s->major != 4 || walks(*s, b))
        return;
    v2shape plain = *s;
    plain.plainsizes = true;
    // Where both walks fail, the syncsafe rule stays.
    s->plainsizes = walks(plain, b);
}

const unsigned char *v2inmemory(void *memory, int64_t offset, int n)
{
    const v2memory &m = *static_cast<const v2memory *>(memory);
    return offset >= 0 && offset + n <= m.n ? m.b + offset : NULL;
}

bool v2shapebytes(const unsigned char *b, int64_t n, v2shape *s)
{
    if (n < v2headersize || !v2readheader(b, s) ||
        !v2findframes(s, b + v2headersize, n - v2headersize))
        return false;
    // A walk that leaves this window counts as walked, even if later bytes in memory would show
    // damage.
    v2memory m = {b, n < v2headersize + poolwindow ? n : v2headersize + poolwindow};
    v2decidesizes(s, {v2inmemory, &m});
    return true;
}
