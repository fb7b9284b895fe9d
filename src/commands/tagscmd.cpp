// tagscmd.cpp - the tags command
#include "tagscmd.h"

#include <string.h>

#include "../id3v2/reader.h"
#include "../platform/codepage.h"
#include "../tag/reader.h"
#include "failure.h"
#include "readcmd.h"

// What a field shows past its limit: enough to see whether the character
// after the cut is a mark that belongs to the one before it.
constexpr int lookahead = 8;

// The joined values of a frame in encoding 0 or 3 before they are shown.
constexpr int joinedmax = v2textmax + 64;

static const char valuejoin[] = " / ";

// A control character shows as a space: a separator, a line end or a C1
// control in a field would break the reply apart.
static unsigned shown(unsigned c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ? ' ' : c;
}

// Puts character c in the client's encoding: UTF-8, or the code page's own
// form (a '?' where it has none). Returns the bytes put.
static int putcodepoint(unsigned c, unsigned char *out, textmode mode)
{
    c = shown(c);
    if (mode == textutf8)
        return utf8put(c, out);
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    unsigned char form[2];
    int n = c <= 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF) ? cpfromunicode(c, form) : 0;
    if (n == 0) {
        out[0] = '?';
        return 1;
    }
    memcpy(out, form, n);
    return n;
}

static int putjoin(unsigned char *out)
{
    memcpy(out, valuejoin, sizeof valuejoin - 1);
    return sizeof valuejoin - 1;
}

// Shows the frame text t as the client reads it, controls as spaces, into
// out, at most room bytes of whole characters; returns their length. With
// all, every value, joined; else the first.
static int showframe(const v2text &t, bool all, unsigned char *out, int room, textmode mode)
{
    // the widest character a step puts, with a join before it
    constexpr int step = 4 + sizeof valuejoin;
    int len = 0;
    const unsigned char *b = t.text, *end = t.text + t.length;
    if (t.encoding == 1 || t.encoding == 2) {
        bool bigendian = t.encoding == 2, first = true;
        unsigned char one[step];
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
                first = true;
                continue;
            }
            // printable ASCII, most of every tag, is put as it is
            if (u >= 0x20 && u < 0x7F && !(first && len > 0)) {
                if (len >= room)
                    break;
                out[len++] = static_cast<unsigned char>(u);
                first = false;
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
            int n = first && len > 0 ? putjoin(one) : 0;
            first = false;
            n += putcodepoint(c, one + n, mode);
            if (len + n > room)
                break;
            memcpy(out + len, one, n);
            len += n;
        }
        return len;
    }
    // encodings 0 and 3: the values, joined, then shown
    char joined[joinedmax + 1];
    int n = 0;
    while (b < end && n < joinedmax - 4) {
        if (*b == 0) {
            if (!all)
                break;
            while (b < end && *b == 0)
                b++;
            if (b < end && n > 0)
                n += putjoin(reinterpret_cast<unsigned char *>(joined + n));
            continue;
        }
        joined[n++] = static_cast<char>(*b++);
    }
    joined[n] = 0;
    bool plain = true;
    for (int i = 0; i < n && plain; i++)
        plain = joined[i] >= 0x20 && joined[i] < 0x7F;
    if (plain) {
        len = n < room ? n : room;
        memcpy(out, joined, len);
        return len;
    }
    if (t.encoding == 0) {
        // as the bytes of an ID3v1 field: the code page, or UTF-8 where they are
        char converted[showsize(joinedmax)];
        const char *text = showtext(joined, converted, mode);
        len = static_cast<int>(strlen(text));
        len = cuttext(text, len, room, mode);
        for (int i = 0; i < len; i++)
            out[i] = static_cast<unsigned char>(text[i]);
        // controls as spaces: C1 controls as UTF-8 are two bytes, one space
        int put = 0;
        for (int i = 0; i < len; i++) {
            unsigned char c = out[i];
            if (mode == textutf8 && c == 0xC2 && i + 1 < len && out[i + 1] < 0xA0)
                i++, c = ' ';
            out[put++] = c < 0x20 || c == 0x7F ? ' ' : c;
        }
        return put;
    }
    const unsigned char *s = reinterpret_cast<unsigned char *>(joined), *send = s + n;
    unsigned char one[4];
    while (s < send) {
        unsigned c;
        int k = utf8next(s, send, &c);
        if (k == 0)
            k = 1, c = 0xFFFD;
        s += k;
        int put = putcodepoint(c, one, mode);
        if (len + put > room)
            break;
        memcpy(out + len, one, put);
        len += put;
    }
    return len;
}

// Ends a field of n bytes shown at out: cut at limit, "NULL" where nothing
// but blanks is left, then the separator.
static char *endfield(char *out, int n, int limit, textmode mode)
{
    n = cuttext(out, n, limit, mode);
    int i = 0;
    while (i < n && out[i] == ' ')
        i++;
    if (i == n) {
        memcpy(out, "NULL", 4);
        n = 4;
    }
    out[n] = fieldseparator;
    return out + n + 1;
}

// The genre a TCON value names: a code (in parentheses before v2.4, as
// "(17)" or "(17)Rock"; as a plain number), Remix or Cover, or the text as
// it is. Returns the name, or NULL for text; *rest is the text to show.
static const char *genreoftext(const unsigned char *text, int n, int *skip)
{
    *skip = 0;
    int at = 0;
    bool parens = n > 0 && text[0] == '(';
    if (parens) {
        if (n > 1 && text[1] == '(') { // "((" begins text that begins with '('
            *skip = 1;
            return NULL;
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
        return NULL;
    return genrename(code);
}

static char *putgenreframe(char *out, const v2text &t, textmode mode)
{
    unsigned char *text = reinterpret_cast<unsigned char *>(out);
    int n = showframe(t, false, text, tagsgenremax + lookahead, mode);
    int skip;
    const char *name = genreoftext(text, n, &skip);
    if (name) {
        size_t len = strlen(name);
        memcpy(out, name, len);
        out[len] = fieldseparator;
        return out + len + 1;
    }
    memmove(out, out + skip, n - skip);
    return endfield(out, n - skip, tagsgenremax, mode);
}

// The track of a TRCK value: its number before any '/', as a decimal
// number; false where it holds none (or 0).
static bool puttracktext(char **out, const v2text &t, textmode mode)
{
    unsigned char text[32];
    int n = showframe(t, false, text, sizeof text, mode), at = 0;
    while (at < n && text[at] == ' ')
        at++;
    while (at < n && text[at] == '0')
        at++;
    int start = at;
    while (at < n && at - start < 9 && text[at] >= '0' && text[at] <= '9')
        at++;
    if (at == start)
        return false;
    memcpy(*out, text + start, at - start);
    *out += at - start;
    *(*out)++ = fieldseparator;
    return true;
}

// The year: the first four characters of the value.
static char *putyear(char *out, const v2text &t, textmode mode)
{
    unsigned char text[32];
    int n = showframe(t, false, text, sizeof text, mode);
    int at = 0;
    for (int chars = 0; chars < 4 && at < n; chars++) {
        unsigned c;
        int k = mode == textutf8                 ? utf8next(text + at, text + n, &c)
                : text[at] >= 0x80 && at + 1 < n ? cpcharsize(text[at])
                                                 : 1;
        at += k > 0 ? k : 1;
    }
    if (at > n)
        at = n;
    memcpy(out, text, at);
    out[at] = fieldseparator;
    return out + at + 1;
}

// A field of the ID3v1 block, as the read command shows it, controls as
// spaces; "NULL" where it is empty.
static char *putv1text(char *out, const char *field, textmode mode)
{
    char room[showsize(titlewidth)];
    const char *text = field[0] ? showtext(field, room, mode) : "NULL";
    int n = 0;
    for (; text[n]; n++) {
        unsigned char c = static_cast<unsigned char>(text[n]);
        out[n] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    out[n] = fieldseparator;
    return out + n + 1;
}

static char *puttext(char *out, const v2text &t, bool all, const char *v1field, textmode mode)
{
    if (t.length > 0) {
        int n = showframe(t, all, reinterpret_cast<unsigned char *>(out), tagstextmax + lookahead,
                          mode);
        int i = 0;
        while (i < n && out[i] == ' ')
            i++;
        // blanks alone are no text to show
        if (i < n)
            return endfield(out, n, tagstextmax, mode);
    }
    return putv1text(out, v1field ? v1field : "", mode);
}

void tagscommand(char *data, textmode mode)
{
    notefailure(failnone); // a success leaves no failure for why to tell
    rawfile f = rawopenread(pathof(data, mode));
    if (f == rawnone) {
        notereadfailure(tagunopened);
        strcpy(data, "E:NO_TAG");
        return;
    }
    v2tag v2;
    readv2tag(f, v2);
    tagblock block;
    int64_t start;
    bool v1 = findblock(f, block, &start) == tagfound;
    rawclose(f);
    if (!v2.major && !v1) {
        notefailure(failnotags);
        strcpy(data, "E:NO_TAG");
        return;
    }
    taginfo tag;
    if (v1)
        decodetag(block, tag);
    bool all = v2.major == 4; // only v2.4 frames hold several values
    // the path in data has been used; the reply goes over it, field by field
    char *out = puttext(data, v2.fields[v2title], all, v1 ? tag.title : NULL, mode);
    out = puttext(out, v2.fields[v2artist], all, v1 ? tag.artist : NULL, mode);
    out = puttext(out, v2.fields[v2album], all, v1 ? tag.album : NULL, mode);
    if (v2.fields[v2genre].length > 0) {
        out = putgenreframe(out, v2.fields[v2genre], mode);
    } else if (v1) {
        out = putgenre(out, tag.genre);
    } else {
        out = putv1text(out, "", mode);
    }
    if (v2.fields[v2track].length == 0 || !puttracktext(&out, v2.fields[v2track], mode))
        out = puttrack(out, v1 ? tag.track : 0);
    if (v2.fields[v2year].length > 0) {
        char *was = out;
        out = putyear(out, v2.fields[v2year], mode);
        if (out - was == 1) { // nothing but the separator: the ID3v1 year, or NULL
            out = was;
            v2.fields[v2year].length = 0;
        }
    }
    if (v2.fields[v2year].length == 0)
        out = puttext(out, v2.fields[v2year], false, v1 ? tag.year : NULL, mode);
    out = puttext(out, v2.fields[v2comment], all, v1 ? tag.comment : NULL, mode);
    // the tags found, where the comment's separator left room
    char *words = out;
    if (v2.major) {
        memcpy(words, "ID3v2.", 6);
        words[6] = static_cast<char>('0' + v2.major);
        words += 7;
    }
    if (v1) {
        if (v2.major)
            *words++ = '+';
        memcpy(words, "ID3v1", 5);
        words += 5;
    }
    *words = 0;
}

int v2fieldtext(const v2tag &tag, int k, char *out, int room)
{
    const v2text &t = tag.fields[k];
    if (t.length == 0)
        return 0;
    // a genre and a track show their first value alone, as the reply does
    bool all = tag.major == 4 && k != v2genre && k != v2track && k != v2year;
    unsigned char *text = reinterpret_cast<unsigned char *>(out);
    int n = showframe(t, all, text, room, textutf8);
    if (k == v2genre) {
        int skip;
        const char *name = genreoftext(text, n, &skip);
        if (name) {
            int len = static_cast<int>(strlen(name));
            n = len < room ? len : room;
            memcpy(out, name, n);
        } else {
            memmove(out, out + skip, n - skip);
            n -= skip;
        }
    }
    int i = 0;
    while (i < n && out[i] == ' ')
        i++;
    return i == n ? 0 : n;
}
