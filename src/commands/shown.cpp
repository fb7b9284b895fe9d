// shown.cpp - a file's fields as players show them
#include "shown.h"

#include <string.h>

#include "../files/filetags.h"
#include "../platform/codepage.h"
#include "failure.h"
#include "readcmd.h"

// Code-page text shown at most: a frame's values joined, all a reply shows.
constexpr int joinedmax = v2textmax + 64;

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

// True if the bytes from s to end are valid UTF-8 without a control
// character (C0, DEL or C1): what a UTF-8 client is shown of them as they are.
static bool plainutf8(const unsigned char *s, const unsigned char *end)
{
    while (s < end) {
        if (*s < 0x80) {
            if (*s < 0x20 || *s == 0x7F)
                return false;
            s++;
            continue;
        }
        unsigned c;
        int k = utf8next(s, end, &c);
        if (k == 0 || c < 0xA0)
            return false;
        s += k;
    }
    return true;
}

// Shows the n bytes of source text at text, in form, as the client reads
// them, controls as spaces, into out: at most room bytes of whole
// characters. Returns their length. (Printable ASCII is shown as it is,
// and never comes here.)
static int showsource(const char *text, int n, textform form, unsigned char *out, int room,
                      textmode mode)
{
    int len = 0;
    if (form == formcodepage) {
        // as the bytes of an ID3v1 field: the code page, or UTF-8 where they are
        char joined[joinedmax + 1];
        n = n < joinedmax ? n : joinedmax;
        memcpy(joined, text, n);
        joined[n] = 0;
        char converted[showsize(joinedmax)];
        const char *shown = showtext(joined, converted, mode);
        len = static_cast<int>(strlen(shown));
        len = cuttext(shown, len, room, mode);
        // controls as spaces: C1 controls as UTF-8 are two bytes, one space
        int put = 0;
        for (int i = 0; i < len; i++) {
            unsigned char c = static_cast<unsigned char>(shown[i]);
            if (mode == textutf8 && c == 0xC2 && i + 1 < len &&
                static_cast<unsigned char>(shown[i + 1]) < 0xA0)
                i++, c = ' ';
            out[put++] = c < 0x20 || c == 0x7F ? ' ' : c;
        }
        return put;
    }
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text), *send = s + n;
    if (mode == textutf8 && n <= room && plainutf8(s, send)) {
        memcpy(out, text, n); // UTF-8 to a client that speaks it, nothing to change
        return n;
    }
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

bool shownsome(const char *text, int n)
{
    for (int i = 0; i < n; i++)
        if (text[i] != ' ')
            return true;
    return false;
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

// True if the n bytes of field k's text, as shown, are a value of it.
static bool showsvalue(int k, const char *text, int n)
{
    if (numberfield(k)) {
        int digits, count, rest;
        trackof(text, n, &digits, &count, &rest);
        return count > 0;
    }
    return k == fieldgenre || k == fieldyear ? n > 0 : shownsome(text, n);
}

void showfields(const fieldsource *sources, int count, textmode mode, shownfile &out)
{
    char *names = out.tags;
    for (int i = 0; i < count && i < shownsourcemax; i++) {
        if (i > 0)
            *names++ = '+';
        int n = static_cast<int>(strlen(sources[i].name));
        memcpy(names, sources[i].name, n);
        names += n;
    }
    *names = 0;
    static_assert(sourcetextmax <= shownroom, "a source's text fits the field as it is");
    char text[sourcetextmax];
    for (int k = 0; k < fieldcount; k++) {
        shownfield &f = out.fields[k];
        f.from = shownnone;
        f.length = 0;
        for (int i = 0; i < count && f.from == shownnone; i++) {
            // the source's text goes straight into the field: printable ASCII,
            // the common case, is shown as it is, and only the rest is converted
            textform form = formutf8;
            int shown = sources[i].text(sources[i].tag, k, f.text, sourcetextmax, &form);
            if (shown <= 0)
                continue;
            if (form != formascii && !printableascii(f.text, shown)) {
                memcpy(text, f.text, shown);
                shown = showsource(text, shown, form, reinterpret_cast<unsigned char *>(f.text),
                                   shownroom, mode);
            }
            if (showsvalue(k, f.text, shown)) {
                f.from = i;
                f.length = shown;
            }
        }
    }
}

bool readshown(const pathname &path, textmode mode, shownfile &out)
{
    rawfile f = rawopenread(path);
    if (f == rawnone) {
        notereadfailure(tagunopened);
        return false;
    }
    filetags *t = takefiletags();
    if (!t) {
        rawclose(f);
        notefailure(failnomemory);
        return false;
    }
    readfiletags(f, *t);
    rawclose(f);
    bool found = t->count > 0;
    if (found)
        showfields(t->sources, t->count, mode, out);
    else
        notefailure(failnotags);
    givefiletags(t);
    return found;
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
    // four digits, as nearly every year is: four bytes in every client's form
    if (n >= 4 && ((text[0] | text[1] | text[2] | text[3]) & 0x80) == 0)
        return putfield(out, f.text, 4);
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

char *putshownfield(const shownfile &s, int k, int limit, char *out, textmode mode)
{
    const shownfield &f = s.fields[k];
    if (f.from == shownnone)
        return putfield(out, "", 0);
    if (numberfield(k)) {
        int digits, n, rest;
        trackof(f.text, f.length, &digits, &n, &rest);
        return putfield(out, f.text + digits, n);
    }
    if (k == fieldyear)
        return putyear(out, f, mode);
    return putcut(out, f, limit, mode);
}

char *putshown(const shownfile &s, int first, int end, char *out, textmode mode)
{
    for (int k = first; k < end; k++)
        out = putshownfield(s, k, k == fieldgenre ? tagsgenremax : tagstextmax, out, mode);
    return out;
}
