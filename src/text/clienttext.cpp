// clienttext.cpp - UTF-8 rules, the choice of encoding and the cut, over the code page seam
//
// TEXT.md states the rules this file carries out; a change of rule starts
// there, and goes on to clienttext.h, here, and the model in texttest.py.
#include "clienttext.h"

#include <stdint.h>
#include <string.h>

#include "../platform/codepage.h"
#include "graphemes.h"
#include "ownwords.h"
#include "plausible.h"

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
    if (c < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | c >> 12);
        out[1] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | c >> 18);
    out[1] = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

int utf8put(unsigned c, unsigned char *out)
{
    return utf8encode(c, out);
}

int utf8next(const unsigned char *s, const unsigned char *end, unsigned *c)
{
    // utf8decode reads no further than the sequence its first byte begins,
    // which must end before end
    if (s >= end)
        return 0;
    if (s[0] < 0x80) {
        *c = s[0];
        return 1;
    }
    int n = s[0] >= 0xF0 ? 4 : s[0] >= 0xE0 ? 3 : 2;
    return end - s < n ? 0 : utf8decode(s, c);
}

bool printableascii(const char *text, int n)
{
    // a byte below 0x20 borrows into its top bit when 0x20 is taken from it, and
    // one of 0x7F or more has its top bit set once 1 is added; a borrow or a carry
    // out of a byte only follows a byte already found
    constexpr uint64_t ones = 0x0101010101010101u, tops = 0x8080808080808080u;
    uint64_t w;
    if (n < 8) {
        // a short text, as a genre or a year is: its first and last four
        // bytes, which overlap, or its bytes one by one
        if (n < 4) {
            for (int i = 0; i < n; i++)
                if (static_cast<unsigned char>(text[i]) - 0x20u > 0x5Eu)
                    return false;
            return true;
        }
        uint32_t first, last;
        memcpy(&first, text, 4);
        memcpy(&last, text + n - 4, 4);
        w = static_cast<uint64_t>(last) << 32 | first;
        return !((((w - 0x20 * ones) & ~w) | (w + ones) | w) & tops);
    }
    uint64_t seen = 0;
    for (int i = 0; i + 8 <= n; i += 8) {
        memcpy(&w, text + i, 8);
        seen |= ((w - 0x20 * ones) & ~w) | (w + ones) | w;
    }
    // the tail as the last eight bytes, which overlap those already seen
    memcpy(&w, text + n - 8, 8);
    seen |= ((w - 0x20 * ones) & ~w) | (w + ones) | w;
    return !(seen & tops);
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

// True if the n bytes at s are valid UTF-8, ASCII (nearly every path and
// field) eight bytes at a time. A sequence the end cuts short is invalid:
// the byte after the end, a quote or a zero, is no continuation byte.
static bool utf8validbytes(const unsigned char *s, size_t n)
{
    constexpr uint64_t tops = 0x8080808080808080u;
    const unsigned char *end = s + n;
    unsigned c;
    while (s < end) {
        uint64_t w;
        if (end - s >= 8 && (memcpy(&w, s, 8), !(w & tops))) {
            s += 8;
            continue;
        }
        // the tail as the last eight bytes, which overlap those already seen
        if (end - s < 8 && n >= 8 && (memcpy(&w, end - 8, 8), !(w & tops)))
            return true;
        // the ASCII before the byte that is not
        while (s < end && *s < 0x80)
            s++;
        if (s == end)
            break;
        int k = utf8decode(s, &c);
        if (k == 0 || k > end - s)
            return false;
        s += k;
    }
    return true;
}

bool utf8valid(const char *text)
{
    return utf8validbytes(reinterpret_cast<const unsigned char *>(text), strlen(text));
}

// True if the n bytes at s are valid UTF-8 (n is pathtozero: up to the zero
// byte).
static bool utf8validspan(const char *s, int n)
{
    if (n == pathtozero)
        return utf8valid(s);
    return utf8validbytes(reinterpret_cast<const unsigned char *>(s), static_cast<size_t>(n));
}

static bool blank(char c)
{
    return c == ' ' || c == '\t';
}

pathname pathof(const char *text, textmode mode)
{
    while (blank(*text))
        text++;
    pathname path = {text, pathtozero, pathcodepage};
    if (text[0] == '"') {
        int n = static_cast<int>(strlen(text));
        while (n > 1 && blank(text[n - 1]))
            n--;
        if (n >= 2 && text[n - 1] == '"') {
            path.bytes = text + 1;
            path.length = n - 2;
        }
    }
    if (mode == textutf8 && utf8validspan(path.bytes, path.length))
        path.coding = pathutf8;
    return path;
}

// Copies the bytes of code page text while whole characters fit in
// capacity. Returns true if all of value was copied.
static bool copycodepage(unsigned char *field, int capacity, const unsigned char *value)
{
    int used = 0;
    while (value[used]) {
        int n = value[used] >= 0x80 && value[used + 1] ? cpcharsize(value[used]) : 1;
        if (used + n > capacity)
            break;
        used += n;
    }
    memcpy(field, value, used);
    return value[used] == 0;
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

// True if text is a string of characters the code page defines, no
// two-byte character cut short, and at least one two-byte character.
static bool cppaired(const unsigned char *text)
{
    bool paired = false;
    while (*text) {
        if (*text < 0x80) {
            text++;
            continue;
        }
        int size = cpcharsize(*text);
        if ((size == 2 && text[1] == 0) || !cpdefined(text, size))
            return false;
        paired = paired || size == 2;
        text += size;
    }
    return paired;
}

// True if each character past ASCII of text is one the code page defines,
// as MultiByteToWideChar with MB_ERR_INVALID_CHARS takes it; a lead byte
// the field ends on is a character its width cut, which counts as one.
static bool cpwellformed(const unsigned char *text)
{
    while (*text) {
        if (*text < 0x80) {
            text++;
            continue;
        }
        int size = cpcharsize(*text);
        if (size == 2 && text[1] == 0)
            return true;
        if (!cpdefined(text, size))
            return false;
        text += size;
    }
    return true;
}

static bool asciiletter(unsigned c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// True if valid UTF-8 text reads as Latin words: each of its characters past
// ASCII is a Latin letter (U+00C0 to U+024F, not the signs for times and
// divided by), and one of them stands beside an ASCII letter, as the accented
// letters of "Café" and "Motörhead" do. Two-byte characters of 936, 949 and
// 950 whose bytes read so are hanzi and Hangul, which do not sit inside Latin
// words.
static bool latinword(const unsigned char *text)
{
    unsigned prev = 0, c;
    bool latin = false, beside = false;
    while (*text) {
        int n = utf8decode(text, &c);
        text += n;
        if (c >= 0x80) {
            if (c < 0xC0 || c > 0x24F || c == 0xD7 || c == 0xF7)
                return false;
            latin = true;
            beside = beside || asciiletter(prev) || (*text && asciiletter(*text));
        }
        prev = c;
    }
    return latin && beside;
}

// True if valid UTF-8 field is read as code page text all the same. In a
// code page of two-byte characters, such text is valid UTF-8 by accident
// often (a tenth of the hanzi of 936), but UTF-8 text of those scripts
// needs three bytes a character: a field whose UTF-8 reading has no
// character from U+0800 on is taken as code page text there, if it holds a
// two-byte character of the code page and does not read as Latin words.
// The two-byte condition spares UTF-8 Latin letters in 932, whose two bytes
// read there as two half-width katakana; the Latin words spare them in 936,
// 949 and 950, where they read as one hanzi or Hangul. In a one-byte code
// page accidents are rare, and UTF-8 from other tools is common: valid
// UTF-8 is UTF-8.
static bool readascodepage(const unsigned char *field)
{
    bool high = false;
    for (const unsigned char *s = field; *s; s++) {
        if (*s >= 0xE0)
            return false; // the lead byte of a character from U+0800 on
        high = high || *s >= 0x80;
    }
    return high && cpdoublebyte() && cppaired(field) && !latinword(field);
}

// The field read as UTF-8 (valid) into r.
static void utf8reading(const unsigned char *field, textreading &r)
{
    r.count = 0;
    unsigned c;
    while (*field && r.count < readingmax) {
        field += utf8decode(field, &c);
        unsigned char form[2];
        r.rare[r.count] = false;
        // only an odd character asks the code page, a call of its own on Windows
        r.own[r.count] = c >= 0x80 && c <= 0xFFFF && oddcharacter(c) && cpfromunicode(c, form) > 0;
        r.code[r.count++] = c;
    }
}

// The field read in the code page into r.
static void codepagereading(const unsigned char *field, textreading &r)
{
    r.count = 0;
    while (*field && r.count < readingmax) {
        int size = *field >= 0x80 && field[1] ? cpcharsize(*field) : 1;
        // a lead byte the field ends on is a character cut short: rare too
        r.rare[r.count] = (size == 2 && !cpcommon(field)) ||
                          (*field >= 0x80 && !field[1] && cpcharsize(*field) == 2);
        r.own[r.count] = false;
        r.code[r.count++] = *field < 0x80 ? *field : cptounicode(field, size);
        field += size;
    }
}

// True if valid UTF-8 field, which holds a byte past ASCII, reads as UTF-8.
// Where its bytes are no text in the code page, it is UTF-8. Where the
// evidence below is even and the field is made of words of the code page's
// own languages (ownwords.h), it is code page text. Else the rule of 1.2.0
// (readascodepage: UTF-8, but some fields of two-byte code pages) gives way
// only to evidence: in a one-byte code page, where the UTF-8 reading holds
// more characters titles do not hold, or a hanzi or hangul alone inside a
// Latin word, than the code page reading (Polish capitals, Thai); in a code
// page of two-byte characters, where the judge finds more against one
// reading by its characters and words, and then where one has more letters
// in words of an alphabet. Shortness is no evidence: one letter, one sign,
// one hanzi beside a Latin name are titles ("Я", "©", "QQ群").
static bool readasutf8(const unsigned char *field)
{
    // validity first: bytes that are no text in the code page (a lead byte
    // without a trail it defines, a byte it leaves undefined) are no
    // reading a writer could have meant
    if (!cpwellformed(field))
        return true;
    textreading u, c;
    utf8reading(field, u);
    codepagereading(field, c);
    textverdict vu = judgetext(u), vc = judgetext(c);
    // one hangul or hanzi alone inside a Latin word, which no language
    // writes ("ciemi꿹c": 1250's "ężą" read as UTF-8), counts in every code
    // page; where the evidence is even, a field made of words of the code
    // page's own languages is theirs ("Её" in 1251, not UTF-8's "Ÿ")
    if (!cpdoublebyte()) {
        int oddu = textoddity(vu) + vu.ideographinside, oddc = textoddity(vc) + vc.ideographinside;
        if (oddu == oddc && madeofownwords(field))
            return false;
        return oddu <= oddc;
    }
    int against = textimplausibility(vu), againstcp = textimplausibility(vc);
    if (against != againstcp)
        return against < againstcp;
    if (madeofownwords(field))
        return false;
    if (vu.wordletters != vc.wordletters)
        return vu.wordletters > vc.wordletters;
    return !readascodepage(field);
}

const char *showtext(const char *field, char *out, textmode mode)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(field);
    if (mode == textcodepage || (utf8valid(field) && readasutf8(in)))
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

// The first characters of a value, as far as any field could hold them.
constexpr int cutmax = 32;
struct charrun {
    unsigned code[cutmax];
    int end[cutmax]; // where each character's bytes end in the value
    int count;
    bool more; // the value goes on past count characters
};

// One way of storing a value: its bytes and how many characters they keep.
struct cut {
    unsigned char bytes[cutmax];
    int used;
    int chars;
};

static void decoderun(const unsigned char *value, charrun &run)
{
    int at = 0;
    run.count = 0;
    while (value[at] && run.count < cutmax) {
        unsigned c;
        at += utf8decode(value + at, &c);
        run.code[run.count] = c;
        run.end[run.count++] = at;
    }
    run.more = value[at] != 0;
}

// Keeps characters of run, most of them at most, while they have a form
// (in the code page, or as UTF-8) and fit in capacity bytes. The cut never
// separates a letter from what belongs to it (see graphemes.h): both go.
static void cutrun(const unsigned char *value, const charrun &run, bool codepage, int capacity,
                   int most, cut &c)
{
    int sizes[cutmax];
    int used = 0, k = 0;
    for (; k < run.count && k < most; k++) {
        unsigned char form[4];
        int n;
        if (!codepage) {
            n = run.end[k] - (k ? run.end[k - 1] : 0);
            memcpy(form, value + run.end[k] - n, n);
        } else if (run.code[k] < 0x80) {
            form[0] = static_cast<unsigned char>(run.code[k]);
            n = 1;
        } else {
            n = run.code[k] > 0xFFFF ? 0 : cpfromunicode(run.code[k], form);
        }
        if (n == 0 || used + n > capacity)
            break;
        memcpy(c.bytes + used, form, n);
        sizes[k] = n;
        used += n;
    }
    // back to where a user-perceived character begins: a cut keeps a letter
    // with its marks, an emoji with its modifier, a flag whole
    if (k > 0 && k < run.count) {
        bool boundary[cutmax + 1];
        breakstate state;
        breakstart(state);
        for (int i = 0; i <= k; i++)
            boundary[i] = breakbefore(state, run.code[i]);
        while (k > 0 && !boundary[k])
            used -= sizes[--k];
    }
    c.used = used;
    c.chars = k;
    c.bytes[used] = 0;
}

// True if the bytes of c read back, by the rule of showtext, as the
// characters of value it keeps.
static bool readsback(const cut &c, const unsigned char *value, const charrun &run)
{
    char shown[showsize(cutmax)];
    const char *text = showtext(reinterpret_cast<const char *>(c.bytes), shown, textutf8);
    int n = c.chars ? run.end[c.chars - 1] : 0;
    return static_cast<int>(strlen(text)) == n && memcmp(text, value, n) == 0;
}

bool storetext(char *field, int width, int capacity, const char *value, textmode mode)
{
    memset(field, 0, width);
    unsigned char *out = reinterpret_cast<unsigned char *>(field);
    const unsigned char *in = reinterpret_cast<const unsigned char *>(value);
    if (mode == textcodepage)
        return copycodepage(out, capacity, in);
    int len = asciilength(in);
    if (len >= 0) {
        memcpy(field, value, len <= capacity ? len : capacity);
        return len <= capacity;
    }
    // not UTF-8 at all: the bytes as they came
    if (!utf8valid(value))
        return copyunits(out, capacity, in);
    // The value cut both ways, as many characters as each form holds: the
    // one that keeps more is stored, the code page (which other players
    // show) on a tie, if its bytes read back as the characters kept. Where
    // neither reads back, the longest prefix that does in either form: a
    // field never shows other text than the value's own (a reply says what
    // is stored, nothing more).
    charrun run;
    decoderun(in, run);
    cut cp, utf8;
    cutrun(in, run, true, capacity, cutmax, cp);
    cutrun(in, run, false, capacity, cutmax, utf8);
    int most = cp.chars > utf8.chars ? cp.chars : utf8.chars;
    for (int k = most; k > 0; k--) {
        cut *forms[2] = {&cp, &utf8};
        for (cut *c : forms) {
            if (c->chars < k)
                continue;
            if (c->chars > k)
                cutrun(in, run, c == &cp, capacity, k, *c);
            if (c->chars == k && readsback(*c, in, run)) {
                memcpy(field, c->bytes, c->used);
                return k == run.count && !run.more;
            }
        }
    }
    return run.count == 0 && !run.more;
}

int cuttext(const char *text, int n, int limit, textmode mode)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text), *end = s + n;
    if (n <= limit)
        return n;
    int kept = 0;
    if (mode == textcodepage) {
        while (kept < n) {
            int size = s[kept] >= 0x80 && kept + 1 < n ? cpcharsize(s[kept]) : 1;
            if (kept + size > limit)
                break;
            kept += size;
        }
        return kept;
    }
    // a run of ASCII breaks between every two of its characters but CR LF:
    // only past it does the cut need the rules of user-perceived characters,
    // which start again at its last character
    int ascii = 0;
    // eight bytes at a time, then one: n > limit, so that s[limit] is the text's
    constexpr uint64_t tops = 0x8080808080808080u;
    for (uint64_t w; ascii + 8 <= limit + 1; ascii += 8) {
        memcpy(&w, s + ascii, 8);
        if (w & tops)
            break;
    }
    while (ascii <= limit && s[ascii] < 0x80)
        ascii++;
    if (ascii > limit)
        return limit > 0 && s[limit - 1] == '\r' && s[limit] == '\n' ? limit - 1 : limit;
    int at = ascii > 0 ? ascii - 1 : 0; // where the last user-perceived character began
    if (at > 0 && s[at] == '\n' && s[at - 1] == '\r')
        at--;
    int cluster = at;
    kept = at;
    breakstate state;
    breakstart(state);
    unsigned c;
    while (at < n) {
        int size = utf8next(s + at, end, &c);
        if (size == 0)
            size = 1, c = 0xFFFD;
        bool boundary = breakbefore(state, c);
        if (boundary)
            cluster = at;
        if (at + size > limit)
            return boundary ? at : cluster;
        at += size;
        kept = at;
    }
    return kept;
}

unsigned utf16char(unsigned u, const unsigned char **b, const unsigned char *end, bool bigendian)
{
    const unsigned char *s = *b;
    if (u >= 0xD800 && u <= 0xDBFF && s + 1 < end) {
        unsigned low = bigendian ? (s[0] << 8 | s[1]) : (s[1] << 8 | s[0]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            *b = s + 2;
            return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u;
}

int textasutf8(const char *text, textmode mode, char *out, int room)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text), *end = s + strlen(text);
    int n = 0;
    while (s < end) {
        unsigned c = *s;
        int k = 1;
        if (c >= 0x80 && (mode != textutf8 || (k = utf8next(s, end, &c)) == 0)) {
            k = s + 1 < end ? cpcharsize(*s) : 1;
            c = cptounicode(s, k);
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
        }
        unsigned char form[4];
        int m = utf8put(c, form);
        if (n + m > room)
            break;
        memcpy(out + n, form, m);
        n += m;
        s += k;
    }
    return n;
}
