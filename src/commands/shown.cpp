// shown.cpp - a file's fields as players show them
#include "shown.h"

#include <string.h>

#include "../id3v2/frametext.h"
#include "../platform/codepage.h"
#include "../tag/reader.h"
#include "failure.h"
#include "readcmd.h"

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
    unsigned units[2 * v2textmax];
    int count = v2textunits(t, all, units, 2 * v2textmax);
    int len = 0;
    if (t.encoding == 1 || t.encoding == 2) {
        // the widest character a step puts, with a join before it
        unsigned char one[4 + sizeof valuejoin];
        for (int i = 0; i < count; i++) {
            int n = 0;
            if (units[i] == v2valuebreak)
                n = putjoin(one), i++;
            n += putcodepoint(units[i], one + n, mode);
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
    for (int i = 0; i < count && n < joinedmax - 4; i++) {
        if (units[i] == v2valuebreak)
            n += putjoin(reinterpret_cast<unsigned char *>(joined + n));
        else
            joined[n++] = static_cast<char>(units[i]);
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

// What a field shows past its cut: enough to see whether the character
// after it is a mark that belongs to the one before it.
constexpr int lookahead = 8;

static void keep(shownfield &f, shownsource from, const char *text, int n)
{
    f.from = from;
    f.length = n < shownroom ? n : shownroom;
    memcpy(f.text, text, f.length);
}

bool shownsome(const char *text, int n)
{
    for (int i = 0; i < n; i++)
        if (text[i] != ' ')
            return true;
    return false;
}

// A field of the block as the read command shows it, controls as spaces.
static void keepblock(shownfield &f, const char *field, textmode mode)
{
    char room[showsize(titlewidth)];
    const char *text = showtext(field, room, mode);
    int n = 0;
    char spaced[showsize(titlewidth)];
    for (; text[n]; n++) {
        unsigned char c = static_cast<unsigned char>(text[n]);
        spaced[n] = c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    }
    keep(f, shownblock, spaced, n);
}

// The genre of a frame: the name its code stands for, else its text.
static void keepgenre(shownfield &f, const v2text &t, textmode mode)
{
    char text[shownroom];
    int n = showframe(t, false, reinterpret_cast<unsigned char *>(text), shownroom, mode);
    int skip;
    const char *name = v2genreoftext(reinterpret_cast<unsigned char *>(text), n, &skip);
    if (name)
        keep(f, shownframe, name, static_cast<int>(strlen(name)));
    else
        keep(f, shownframe, text + skip, n - skip);
}

long trackof(const char *text, int n, int *digits, int *count, int *rest)
{
    int at = 0;
    while (at < n && text[at] == ' ')
        at++;
    while (at < n && text[at] == '0')
        at++;
    int start = at;
    long number = 0;
    while (at < n && at - start < 9 && text[at] >= '0' && text[at] <= '9')
        number = number * 10 + (text[at++] - '0');
    *digits = start;
    *count = at - start;
    while (at < n && text[at] != '/')
        at++;
    *rest = at;
    return number;
}

void showfields(const v2tag *v2, const taginfo *block, textmode mode, shownfile &out)
{
    out.v2major = v2 ? v2->major : 0;
    out.hasblock = block != NULL;
    // only v2.4 frames hold several values
    bool all = out.v2major == 4;
    static const int textfields[] = {v2title, v2artist, v2album, v2comment};
    for (shownfield &f : out.fields)
        f.from = shownnone, f.length = 0;
    char text[shownroom];
    unsigned char *bytes = reinterpret_cast<unsigned char *>(text);
    for (int k : textfields) {
        shownfield &f = out.fields[k];
        if (v2 && v2->fields[k].length > 0) {
            int n = showframe(v2->fields[k], all, bytes, shownroom, mode);
            if (shownsome(text, n)) // blanks alone are no text to show
                keep(f, shownframe, text, n);
        }
        const char *field = !block          ? ""
                            : k == v2title  ? block->title
                            : k == v2artist ? block->artist
                            : k == v2album  ? block->album
                                            : block->comment;
        if (f.from == shownnone && field[0])
            keepblock(f, field, mode);
    }
    shownfield &genre = out.fields[v2genre];
    if (v2 && v2->fields[v2genre].length > 0) {
        keepgenre(genre, v2->fields[v2genre], mode);
    } else if (block) {
        // code 0 as players show it: Blues (the read command keeps its "Unknown")
        const char *name = genrename(block->genre);
        keep(genre, shownblock, name, static_cast<int>(strlen(name)));
    }
    shownfield &track = out.fields[v2track];
    if (v2 && v2->fields[v2track].length > 0) {
        int n = showframe(v2->fields[v2track], false, bytes, shownroom, mode);
        int digits, count, rest;
        trackof(text, n, &digits, &count, &rest);
        if (count > 0)
            keep(track, shownframe, text, n);
    }
    if (track.from == shownnone && block && block->track) {
        char number[4];
        char *end = puttrack(number, block->track);
        keep(track, shownblock, number, static_cast<int>(end - number - 1));
    }
    shownfield &year = out.fields[v2year];
    if (v2 && v2->fields[v2year].length > 0) {
        int n = showframe(v2->fields[v2year], false, bytes, shownroom, mode);
        if (n > 0)
            keep(year, shownframe, text, n);
    }
    if (year.from == shownnone && block && block->year[0])
        keepblock(year, block->year, mode);
}

bool readshown(const pathname &path, textmode mode, shownfile &out)
{
    rawfile f = rawopenread(path);
    if (f == rawnone) {
        notereadfailure(tagunopened);
        return false;
    }
    v2tag v2;
    readv2tag(f, v2);
    tagblock block;
    int64_t start;
    bool v1 = findblock(f, block, &start) == tagfound;
    rawclose(f);
    if (!v2.major && !v1) {
        notefailure(failnotags);
        return false;
    }
    taginfo tag;
    if (v1)
        decodetag(block, tag);
    showfields(v2.major ? &v2 : NULL, v1 ? &tag : NULL, mode, out);
    return true;
}

// Puts the n bytes at text, then the separator; "NULL" for none.
static char *putfield(char *out, const char *text, int n)
{
    if (n == 0) {
        memcpy(out, "NULL", 4);
        n = 4;
    } else {
        memmove(out, text, n);
    }
    out[n] = fieldseparator;
    return out + n + 1;
}

// A frame's text cut at limit where a user-perceived character ends; none
// where nothing but blanks is left.
static char *putcut(char *out, const shownfield &f, int limit, textmode mode)
{
    int n = f.length < limit + lookahead ? f.length : limit + lookahead;
    n = cuttext(f.text, n, limit, mode);
    return putfield(out, f.text, shownsome(f.text, n) ? n : 0);
}

// The year: the first four characters of the value.
static char *putyear(char *out, const shownfield &f, textmode mode)
{
    const unsigned char *text = reinterpret_cast<const unsigned char *>(f.text);
    int n = f.length < 32 ? f.length : 32;
    int at = 0;
    for (int chars = 0; chars < 4 && at < n; chars++) {
        unsigned c;
        int k = mode == textutf8                 ? utf8next(text + at, text + n, &c)
                : text[at] >= 0x80 && at + 1 < n ? cpcharsize(text[at])
                                                 : 1;
        at += k > 0 ? k : 1;
    }
    return putfield(out, f.text, at > n ? n : at);
}

char *putshown(const shownfile &s, int count, char *out, textmode mode)
{
    for (int k = 0; k < count; k++) {
        const shownfield &f = s.fields[k];
        if (f.from == shownnone) {
            out = putfield(out, "", 0);
        } else if (k == v2track) {
            int digits, n, rest;
            trackof(f.text, f.length, &digits, &n, &rest);
            out = putfield(out, f.text + digits, n);
        } else if (f.from == shownblock) {
            out = putfield(out, f.text, f.length);
        } else if (k == v2year) {
            out = putyear(out, f, mode);
        } else {
            out = putcut(out, f, k == v2genre ? tagsgenremax : tagstextmax, mode);
        }
    }
    return out;
}
