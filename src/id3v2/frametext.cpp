// frametext.cpp - a text frame's content as its encoding says
#include "frametext.h"

#include <stdint.h>
#include <string.h>

#include "../tag/taginfo.h"
#include "../text/clienttext.h"

// The text being put: where it stands, and a join owed before the next
// character (a value ended, and another may begin).
struct textput {
    char *out;
    int room;
    int n;
    bool pending;
};

// Puts the n bytes at b, after the join where one is owed. False where
// they do not fit.
static bool put(textput &p, const char *b, int n)
{
    int join = p.pending && p.n > 0 ? valuejoinsize : 0;
    if (p.n + join + n > p.room)
        return false;
    if (join)
        memcpy(p.out + p.n, valuejoin, join);
    memcpy(p.out + p.n + join, b, n);
    p.n += join + n;
    p.pending = false;
    return true;
}

// Puts the run of printable ASCII characters (U+0020 to U+007E) that begins
// the units of UTF-16 at b, at most units of them, one byte each at out.
// Returns how many it put. Little-endian text, the form nearly every tagger
// writes, goes four characters at a time on a little-endian machine.
static int asciirun(const unsigned char *b, int units, bool bigendian, char *out)
{
    int i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // a unit past U+007F has a bit in the first mask; one below U+0020 borrows
    // into its top bit when 0x20 is taken from it (a borrow out of it only
    // follows it), and U+007F sets the low byte's top bit once 1 is added
    constexpr uint64_t high = 0xFF80FF80FF80FF80u, ones = 0x0001000100010001u,
                       tops = 0x8000800080008000u, lowtops = 0x0080008000800080u;
    if (!bigendian) {
        for (; i + 4 <= units; i += 4) {
            uint64_t w;
            memcpy(&w, b + 2 * i, 8);
            if ((w & high) | ((w - 0x20 * ones) & tops) | ((w + ones) & lowtops))
                break;
            uint32_t four = static_cast<uint32_t>((w & 0xFF) | (w >> 8 & 0xFF00) |
                                                  (w >> 16 & 0xFF0000) | (w >> 24 & 0xFF000000));
            memcpy(out + i, &four, 4);
        }
    }
#endif
    if (bigendian) {
        while (i < units && b[2 * i] == 0 && b[2 * i + 1] - 0x20u < 0x5Fu)
            out[i] = static_cast<char>(b[2 * i + 1]), i++;
    } else {
        while (i < units && b[2 * i + 1] == 0 && b[2 * i] - 0x20u < 0x5Fu)
            out[i] = static_cast<char>(b[2 * i]), i++;
    }
    return i;
}

// The value nearly every frame holds, put as the reading below puts it, in
// a few instructions (a call costs more for the code it runs than for its
// steps): one value of printable ASCII after a little-endian byte order
// mark, or one of bytes without a zero, that fits. Returns its length, or -1
// for any other text.
static int plainvalue(const v2text &t, bool all, char *out, int room, bool *ascii)
{
    const unsigned char *b = t.text;
    if (t.encoding == 1) {
        if (t.length < 2 || b[0] != 0xFF || b[1] != 0xFE)
            return -1;
        b += 2;
        int units = (t.length - 2) / 2;
        int i = asciirun(b, units < room ? units : room, false, out);
        // the text ends with the run, or with a terminator after it
        bool ends = i == units || (b[2 * i] == 0 && b[2 * i + 1] == 0 && (!all || i + 1 == units));
        *ascii = true;
        return ends ? i : -1;
    }
    if (t.encoding != 0 && t.encoding != 3)
        return -1;
    const unsigned char *zero = static_cast<const unsigned char *>(memchr(b, 0, t.length));
    int n = zero ? static_cast<int>(zero - b) : t.length;
    if (n > room || (zero && all && n + 1 < t.length))
        return -1;
    memcpy(out, b, n);
    *ascii = false;
    return n;
}

int v2textof(const v2text &t, bool all, char *out, int room, bool *ascii)
{
    int plain = plainvalue(t, all, out, room, ascii);
    if (plain >= 0)
        return plain;
    const unsigned char *b = t.text, *end = t.text + t.length;
    textput p = {out, room, 0, false};
    bool utf16 = t.encoding == 1 || t.encoding == 2;
    *ascii = utf16;
    if (!utf16) {
        // the bytes as they are, value by value
        while (b < end) {
            const unsigned char *zero = static_cast<const unsigned char *>(memchr(b, 0, end - b));
            const unsigned char *stop = zero ? zero : end;
            if (stop > b && !put(p, reinterpret_cast<const char *>(b), static_cast<int>(stop - b)))
                break;
            if (!zero || !all)
                break;
            p.pending = true;
            b = zero + 1;
        }
        return p.n;
    }
    bool bigendian = t.encoding == 2;
    // the little-endian byte order mark that begins nearly every value of
    // encoding 1: the order it says is the one assumed
    if (t.encoding == 1 && end - b >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        b += 2;
    while (b + 1 < end) {
        // a run of printable ASCII, the common case: two bytes a letter, one put
        if (!p.pending) {
            int units = static_cast<int>((end - b) / 2), room = p.room - p.n;
            int n = asciirun(b, units < room ? units : room, bigendian, p.out + p.n);
            p.n += n;
            b += 2 * n;
            if (b + 1 >= end)
                break;
        }
        unsigned u = bigendian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        b += 2;
        // a byte order mark begins each value of encoding 1
        if (u == 0xFEFF || u == 0xFFFE) {
            if (t.encoding == 1)
                bigendian = u == 0xFEFF ? bigendian : !bigendian;
            continue;
        }
        if (u == 0) {
            if (!all)
                break;
            p.pending = true;
            continue;
        }
        unsigned c = utf16char(u, &b, end, bigendian);
        *ascii = false;
        unsigned char one[4];
        if (!put(p, reinterpret_cast<const char *>(one), utf8put(c, one)))
            break;
    }
    return p.n;
}

const char *v2genreoftext(const unsigned char *text, int n, int *skip)
{
    *skip = 0;
    // a name, as nearly every genre frame holds, begins no code form
    if (n == 0 ||
        !(text[0] == '(' || text[0] == 'R' || text[0] == 'C' || (text[0] >= '0' && text[0] <= '9')))
        return nullptr;
    int at = 0;
    bool parens = text[0] == '(';
    if (parens) {
        if (n > 1 && text[1] == '(') { // "((" begins text that begins with '('
            *skip = 1;
            return nullptr;
        }
        at = 1;
    }
    if (n - at >= 2 && text[at] == 'R' && text[at + 1] == 'X' &&
        (parens ? n > at + 2 && text[at + 2] == ')' : n == at + 2))
        return "Remix";
    if (n - at >= 2 && text[at] == 'C' && text[at + 1] == 'R' &&
        (parens ? n > at + 2 && text[at + 2] == ')' : n == at + 2))
        return "Cover";
    int code = 0, digits = 0;
    while (at < n && text[at] >= '0' && text[at] <= '9' && digits < 4)
        code = code * 10 + (text[at++] - '0'), digits++;
    if (digits == 0 || (parens ? at >= n || text[at] != ')' : at != n))
        return nullptr;
    return genrename(code);
}

int v2yearform(const char *text, int n, int major)
{
    auto digits = [&](int at, int count) {
        for (int i = at; i < at + count; i++)
            if (i >= n || text[i] < '0' || text[i] > '9')
                return false;
        return true;
    };
    if (!digits(0, 4))
        return 0;
    if (major < 4)
        return 4;
    // each part of a timestamp after the year: its separator and two digits
    static const char separators[] = {'-', '-', 'T', ':', ':'};
    int at = 4;
    for (char c : separators) {
        if (at == n)
            return n;
        if (text[at] != c || !digits(at + 1, 2))
            return 4;
        at += 3;
    }
    return at == n ? n : 4;
}
