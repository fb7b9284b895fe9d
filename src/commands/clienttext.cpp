// clienttext.cpp - UTF-8 rules, the choice of encoding and the cut, over the code page seam
#include "clienttext.h"

#include <string.h>

#include "codepage.h"

// Decodes the UTF-8 sequence at s into *c. Returns its length (1 to 4), or
// 0 if s does not begin with a valid sequence.
static int utf8decode(const unsigned char *s, unsigned *c)
{
    if (s[0] < 0x80) {
        *c = s[0];
        return 1;
    }
    int n;
    unsigned min;
    if ((s[0] & 0xE0) == 0xC0)
        n = 2, min = 0x80, *c = s[0] & 0x1F;
    else if ((s[0] & 0xF0) == 0xE0)
        n = 3, min = 0x800, *c = s[0] & 0x0F;
    else if ((s[0] & 0xF8) == 0xF0)
        n = 4, min = 0x10000, *c = s[0] & 0x07;
    else
        return 0;
    // a zero byte ends the text, and it is no continuation byte either
    for (int i = 1; i < n; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        *c = *c << 6 | (s[i] & 0x3F);
    }
    if (*c < min || *c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF))
        return 0;
    return n;
}

static int utf8encode(unsigned c, unsigned char *out)
{
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | c >> 6);
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<unsigned char>(0xE0 | c >> 12);
    out[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
}

// Returns the length of text if it is plain ASCII, else -1.
static int asciilength(const unsigned char *text)
{
    const unsigned char *s = text;
    for (; *s; s++)
        if (*s >= 0x80)
            return -1;
    return static_cast<int>(s - text);
}

bool utf8valid(const char *text)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    unsigned c;
    while (*s) {
        if (*s < 0x80) {
            s++;
            continue;
        }
        int n = utf8decode(s, &c);
        if (n == 0)
            return false;
        s += n;
    }
    return true;
}

pathcoding pathcodingof(const char *path, textmode mode)
{
    return mode == textutf8 && utf8valid(path) ? pathutf8 : pathcodepage;
}

// Copies value whole units at a time while they fit in capacity; a unit is
// a valid UTF-8 sequence, or a single byte where none begins. Returns true
// if all of value was copied.
static bool copyunits(unsigned char *field, int capacity, const unsigned char *value)
{
    int used = 0;
    unsigned c;
    while (*value) {
        int n = utf8decode(value, &c);
        if (n == 0)
            n = 1;
        if (used + n > capacity)
            return false;
        memcpy(field + used, value, n);
        used += n;
        value += n;
    }
    return true;
}

// Stores valid UTF-8 value in the code page, whole characters while they
// fit. Returns -1, with field cleared again, if a character of value (stored
// or not) has no form in the code page; else 1 if all was stored, 0 if cut.
static int copycodepage(unsigned char *field, int capacity, const unsigned char *value)
{
    int used = 0;
    bool whole = true;
    unsigned c;
    while (*value) {
        value += utf8decode(value, &c);
        unsigned char form[2];
        int n = 1;
        if (c < 0x80)
            form[0] = static_cast<unsigned char>(c);
        else if (c > 0xFFFF || (n = cpfromunicode(c, form)) == 0) {
            memset(field, 0, used);
            return -1;
        }
        if (!whole || used + n > capacity) {
            whole = false;
            continue;
        }
        memcpy(field + used, form, n);
        used += n;
    }
    return whole ? 1 : 0;
}

bool storetext(char *field, int width, int capacity, const char *value, textmode mode)
{
    memset(field, 0, width);
    unsigned char *out = reinterpret_cast<unsigned char *>(field);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(value);
    int len = mode == textcodepage ? static_cast<int>(strlen(value)) : asciilength(in);
    if (len >= 0) {
        memcpy(field, value, len <= capacity ? len : capacity);
        return len <= capacity;
    }
    if (utf8valid(value)) {
        int stored = copycodepage(out, capacity, in);
        if (stored >= 0)
            return stored == 1;
    }
    // outside the code page, or not UTF-8 at all: the bytes as they came
    return copyunits(out, capacity, in);
}

const char *showtext(const char *field, char *out, textmode mode)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(field);
    if (mode == textcodepage || utf8valid(field))
        return field;
    unsigned char *at = reinterpret_cast<unsigned char *>(out);
    while (*in) {
        int size = *in >= 0x80 && in[1] ? cpcharsize(*in) : 1;
        unsigned c = *in < 0x80 ? *in : cptounicode(in, size);
        if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        at += utf8encode(c, at);
        in += size;
    }
    *at = 0;
    return out;
}
