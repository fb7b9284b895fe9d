// frametext.cpp - a text frame's content as its encoding says
#include "frametext.h"

#include "../tag/taginfo.h"

// Puts unit c, after a value break where one is pending and a unit was put.
static bool putunit(unsigned c, unsigned *out, int room, int *n, bool *pending)
{
    int need = *pending && *n > 0 ? 2 : 1;
    if (*n + need > room)
        return false;
    if (need == 2)
        out[(*n)++] = v2valuebreak;
    *pending = false;
    out[(*n)++] = c;
    return true;
}

int v2textunits(const v2text &t, bool all, unsigned *out, int room)
{
    const unsigned char *b = t.text, *end = t.text + t.length;
    int n = 0;
    bool pending = false;
    if (t.encoding != 1 && t.encoding != 2) {
        for (; b < end; b++) {
            if (*b == 0) {
                if (!all)
                    break;
                pending = true;
            } else if (!putunit(*b, out, room, &n, &pending)) {
                break;
            }
        }
        return n;
    }
    bool bigendian = t.encoding == 2;
    while (b + 1 < end) {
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
            pending = true;
            continue;
        }
        unsigned c = u;
        if (u >= 0xD800 && u <= 0xDBFF && b + 1 < end) {
            unsigned low = bigendian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                b += 2;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (!putunit(c, out, room, &n, &pending))
            break;
    }
    return n;
}

const char *v2genreoftext(const unsigned char *text, int n, int *skip)
{
    *skip = 0;
    int at = 0;
    bool parens = n > 0 && text[0] == '(';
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
