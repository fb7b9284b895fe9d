// plausible.cpp - the judge of readings: a table of character classes and the word rules
#include "plausible.h"

#include "ranges.h"

// What a character is to the judge. A mark takes the script it belongs to.
enum charclass : unsigned char {
    clneutral, // spaces, digits, punctuation, symbols, emoji
    clodd,     // what titles do not hold
    clmark,    // a combining mark of Latin, Greek or Cyrillic letters
    clhebrewmark,
    clarabicmark,
    clthaimark,
    clkanamark,
    clanymark, // a variation selector: after anything
    cllatin,
    clgreek,
    clcyrillic,
    clhebrew,
    clarabic,
    clthai,
    clcjk, // hanzi and kana: Japanese mixes them in one word
    clhangul,
    clhalfkana
};

struct classrange {
    unsigned first, last;
    charclass cls;
};

// Characters past ASCII by class, in order; a gap is clodd. Archaic and
// extended Cyrillic and Greek, Coptic, IPA and spacing modifiers, box
// drawing, controls and private use are odd, and so is every script no
// code page of tavisk's holds.
static const classrange ranges[] = {
    {0x00A0, 0x00BF, clneutral},
    {0x00C0, 0x00D6, cllatin},
    {0x00D7, 0x00D7, clneutral},
    {0x00D8, 0x00F6, cllatin},
    {0x00F7, 0x00F7, clneutral},
    {0x00F8, 0x024F, cllatin},
    // the marks that the accented letters of Latin, Greek and Cyrillic decompose
    // to; the other combining diacritics are no orthography's
    {0x0300, 0x0304, clmark},
    {0x0306, 0x030C, clmark},
    {0x030F, 0x030F, clmark},
    {0x0311, 0x0311, clmark},
    {0x031B, 0x031B, clmark},
    {0x0323, 0x0328, clmark},
    {0x032D, 0x032E, clmark},
    {0x0330, 0x0331, clmark},
    {0x0386, 0x0386, clgreek},
    {0x0387, 0x0387, clneutral},
    {0x0388, 0x03CE, clgreek},
    {0x0400, 0x045F, clcyrillic},
    {0x0490, 0x0491, clcyrillic},
    {0x0591, 0x05BD, clhebrewmark},
    {0x05BE, 0x05BE, clneutral},
    {0x05BF, 0x05BF, clhebrewmark},
    {0x05C0, 0x05C0, clneutral},
    {0x05C1, 0x05C2, clhebrewmark},
    {0x05C3, 0x05C3, clneutral},
    {0x05C4, 0x05C5, clhebrewmark},
    {0x05C6, 0x05C6, clneutral},
    {0x05C7, 0x05C7, clhebrewmark},
    {0x05D0, 0x05EA, clhebrew},
    {0x05EF, 0x05F2, clhebrew},
    {0x05F3, 0x05F4, clneutral},
    {0x060C, 0x060C, clneutral},
    {0x061B, 0x061B, clneutral},
    {0x061F, 0x061F, clneutral},
    {0x0620, 0x064A, clarabic},
    {0x064B, 0x065F, clarabicmark},
    {0x0660, 0x066D, clneutral},
    {0x066E, 0x066F, clarabic},
    {0x0670, 0x0670, clarabicmark},
    {0x0671, 0x06D3, clarabic},
    {0x06D4, 0x06D4, clneutral},
    {0x06D5, 0x06D5, clarabic},
    {0x06D6, 0x06ED, clarabicmark},
    {0x06EE, 0x06EF, clarabic},
    {0x06F0, 0x06F9, clneutral},
    {0x06FA, 0x06FF, clarabic},
    {0x0E01, 0x0E30, clthai},
    {0x0E31, 0x0E31, clthaimark},
    {0x0E32, 0x0E33, clthai},
    {0x0E34, 0x0E3A, clthaimark},
    {0x0E3F, 0x0E3F, clneutral},
    {0x0E40, 0x0E46, clthai},
    {0x0E47, 0x0E4E, clthaimark},
    {0x0E4F, 0x0E5B, clneutral},
    {0x1100, 0x11FF, clhangul},
    {0x1E00, 0x1EFF, cllatin},
    {0x2000, 0x20CF, clneutral},
    {0x2100, 0x24FF, clneutral},
    {0x25A0, 0x2BFF, clneutral},
    {0x2E00, 0x2E7F, clneutral},
    {0x2E80, 0x2FDF, clcjk},
    {0x3000, 0x3004, clneutral},
    {0x3005, 0x3007, clcjk},
    {0x3008, 0x3020, clneutral},
    {0x3021, 0x3029, clcjk},
    {0x302A, 0x302F, clkanamark},
    {0x3030, 0x303F, clneutral},
    {0x3041, 0x3096, clcjk},
    {0x3099, 0x309A, clkanamark},
    {0x309B, 0x309C, clneutral},
    {0x309D, 0x309F, clcjk},
    {0x30A0, 0x30A0, clneutral},
    {0x30A1, 0x30FA, clcjk},
    {0x30FB, 0x30FB, clneutral},
    {0x30FC, 0x30FF, clcjk},
    {0x3105, 0x312F, clcjk},
    {0x3131, 0x318E, clhangul},
    {0x3190, 0x31FF, clcjk},
    {0x3200, 0x33FF, clneutral},
    {0x3400, 0x4DBF, clcjk},
    {0x4DC0, 0x4DFF, clneutral},
    {0x4E00, 0x9FFF, clcjk},
    {0xA960, 0xA97F, clhangul},
    {0xAC00, 0xD7FF, clhangul},
    {0xF900, 0xFAFF, clcjk},
    {0xFB00, 0xFB06, cllatin},
    {0xFB1D, 0xFB4F, clhebrew},
    {0xFB50, 0xFDFF, clarabic},
    {0xFE00, 0xFE0F, clanymark},
    {0xFE10, 0xFE1F, clneutral},
    {0xFE30, 0xFE6F, clneutral},
    {0xFE70, 0xFEFE, clarabic},
    {0xFF01, 0xFF65, clneutral},
    {0xFF66, 0xFF9F, clhalfkana},
    {0xFFA0, 0xFFDC, clhangul},
    {0xFFE0, 0xFFEE, clneutral},
    {0x1F000, 0x1FAFF, clneutral},
    {0x20000, 0x3FFFF, clcjk},
};

bool assigned(unsigned c)
{
    // the noncharacters, which have an age but are no characters: fixed by
    // the standard, 66 of them
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE)
        return false;
    return findrange(assignedranges, assignedrangecount, c) != nullptr;
}

static charclass classof(unsigned c)
{
    if (c < 0x80) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return cllatin;
        return c < 0x20 || c == 0x7F ? clodd : clneutral;
    }
    const classrange *r = findrange(ranges, sizeof ranges / sizeof ranges[0], c);
    // a code point Unicode has not assigned, or a noncharacter, is no text
    return r && assigned(c) ? r->cls : clodd;
}

bool oddcharacter(unsigned c)
{
    return classof(c) == clodd;
}

static bool isletter(charclass k)
{
    return k >= cllatin;
}

// The marks each script takes after its letters.
static bool takesmark(charclass letter, charclass mark)
{
    switch (mark) {
    case clmark:
        return letter == cllatin || letter == clgreek || letter == clcyrillic;
    case clhebrewmark:
        return letter == clhebrew;
    case clarabicmark:
        return letter == clarabic;
    case clthaimark:
        return letter == clthai;
    case clkanamark:
        return letter == clcjk || letter == clhalfkana;
    default:
        return true;
    }
}

static bool bicameral(charclass k)
{
    return k == cllatin || k == clgreek || k == clcyrillic;
}

static bool ideographic(charclass k)
{
    return k == clcjk || k == clhangul;
}

static bool alphabet(charclass k)
{
    return k == cllatin || k == clgreek || k == clcyrillic || k == clhebrew || k == clarabic ||
           k == clthai;
}

// Capitals and small letters of the bicameral scripts, as far as the
// judge needs them: 0 for a letter without case.
static int caseof(unsigned c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE) || (c >= 0x391 && c <= 0x3AB) ||
        (c >= 0x386 && c <= 0x38F) || (c >= 0x400 && c <= 0x42F))
        return 1;
    if ((c >= 'a' && c <= 'z') || (c >= 0xDF && c <= 0xFF) || (c >= 0x3AC && c <= 0x3CE) ||
        (c >= 0x430 && c <= 0x45F))
        return -1;
    // Latin Extended-A pairs a capital with the small letter after it, from
    // an even code point up to U+0137 and from U+014A to U+0177, from an odd
    // one from U+0139 to U+0148 and from U+0179 to U+017E
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c % 2 == 0 ? 1 : -1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return c % 2 == 1 ? 1 : -1;
    if (c == 0x178)
        return 1;
    if (c == 0x138 || c == 0x149 || c == 0x17F)
        return -1;
    return 0;
}

// True for the marks that join the parts of one word: an apostrophe, a hyphen.
static bool joiner(unsigned c)
{
    return c == '\'' || c == '-' || c == 0x2019 || c == 0xB7 || c == 0x30FB;
}

// The characters of a reading with their classes, and the word each stands
// in: letters, the marks after them, and a joiner between two letters make a
// word; anything else ends it.
struct classified {
    charclass cls[readingmax];
    int word[readingmax]; // the word's number, or -1 outside words
};

static void classify(const textreading &r, classified &c)
{
    int words = 0;
    bool inword = false;
    for (int i = 0; i < r.count; i++) {
        charclass k = classof(r.code[i]);
        // an odd character that the code page holds (a spacing modifier: the
        // ˆ of 1252; the box drawing of 932) is what its users type
        if (r.own[i] && k == clodd)
            k = clneutral;
        c.cls[i] = k;
        bool mark = !isletter(k) && k != clneutral && k != clodd;
        bool joins =
            joiner(r.code[i]) && inword && i + 1 < r.count && isletter(classof(r.code[i + 1]));
        if (isletter(k) && !inword) {
            inword = true;
            words++;
        } else if (!isletter(k) && !(mark && inword) && !joins) {
            inword = false;
        }
        c.word[i] = inword ? words - 1 : -1;
    }
}

// Rule: characters titles do not hold, and rare two-byte characters but
// in a field of one character: UTF-8 of other alphabets read in a two-byte
// code page is made of them, but one rare character alone is as much a
// title as any ("脕").
static int oddchars(const textreading &r, const classified &c)
{
    int n = 0, rare = 0;
    for (int i = 0; i < r.count; i++) {
        n += c.cls[i] == clodd;
        rare += r.rare[i];
    }
    return n + (r.count > 1 ? rare : 0);
}

// Rule: a combining mark that follows no letter of its script ("é" as
// "e" and U+0301 is right; U+0301 after a space or a hanzi is not).
static int strayedmarks(const textreading &r, const classified &c)
{
    int n = 0;
    charclass script = clneutral;
    for (int i = 0; i < r.count; i++) {
        charclass k = c.cls[i];
        if (isletter(k))
            script = k;
        else if (k != clneutral && k != clodd)
            n += c.word[i] < 0 || !takesmark(script, k);
    }
    return n;
}

// The letter before letter i in its word, or -1.
static int letterbefore(const classified &c, int i)
{
    for (int j = i - 1; j >= 0 && c.word[j] == c.word[i]; j--)
        if (isletter(c.cls[j]))
            return j;
    return -1;
}

// Rule, part of the next: one hanzi, kana or hangul alone between Latin
// letters of one word: "coalesc抬assent" is a decomposed "ç" read in 936,
// "ciemi꿹c" a Polish "ężą" of 1250 read as UTF-8.
static int ideographinside(const textreading &r, const classified &c)
{
    int n = 0;
    for (int i = 0; i < r.count; i++) {
        int j = isletter(c.cls[i]) ? letterbefore(c, i) : -1;
        if (j < 0 || c.cls[i] != cllatin || !ideographic(c.cls[j]))
            continue;
        int k = letterbefore(c, j);
        n += k >= 0 && c.cls[k] == cllatin;
    }
    return n;
}

// Rule: scripts switching inside a word. Latin letters and hanzi, kana or
// hangul go together ("CD付き", "QQ群", "维C"), but for one of them alone
// between Latin letters; half-width katakana go with none ("dﾃｩgoﾃｻt").
static int scriptswitches(const textreading &r, const classified &c)
{
    int n = 0;
    for (int i = 0; i < r.count; i++) {
        int j = isletter(c.cls[i]) ? letterbefore(c, i) : -1;
        if (j < 0 || c.cls[j] == c.cls[i])
            continue;
        charclass a = c.cls[j], b = c.cls[i];
        n += !((ideographic(a) && b == cllatin) || (a == cllatin && ideographic(b)));
    }
    return n;
}

// Rule: a capital past ASCII after a small letter inside a word ("CafÃ©",
// what a code page makes of UTF-8's lead bytes); "McCartney" and "âC" are
// fine.
static int capitalinside(const textreading &r, const classified &c)
{
    int n = 0;
    for (int i = 0; i < r.count; i++) {
        int j = isletter(c.cls[i]) ? letterbefore(c, i) : -1;
        n += j >= 0 && caseof(r.code[i]) == 1 && caseof(r.code[j]) == -1 && r.code[i] >= 0x80;
    }
    return n;
}

// Rule: symbols past ASCII between two Latin, Greek or Cyrillic letters,
// no space among them: "æ—¥æœ¬", "Ð¸Ð²", what UTF-8 read in a code page
// makes of its lead bytes.
static int symbolsbetween(const textreading &r, const classified &c)
{
    int n = 0, between = -1; // symbols since such a letter; -1 where none counts
    for (int i = 0; i < r.count; i++) {
        unsigned u = r.code[i];
        charclass k = c.cls[i];
        if (isletter(k)) {
            n += between > 0 && bicameral(k);
            between = bicameral(k) ? 0 : -1;
        } else if (k == clneutral || k == clodd) {
            bool symbol = k == clneutral && u > 0xA0 && !(u >= 0x2000 && u <= 0x200A);
            if (c.word[i] < 0) // a joiner inside a word leaves the count
                between = between >= 0 && symbol ? between + 1 : -1;
        }
    }
    return n;
}

// The tie-breaker: the letters of an alphabet (Arabic's own, not its
// extended ones) in words that hold two or more of them, whatever else the word holds ("QQ台" has
// two); a word whose letters of an alphabet are all Latin counts with an ASCII one among them (one
// of Latin letters past ASCII only, "ŹŹ", is what two-byte characters make of UTF-8).
static int wordletters(const textreading &r, const classified &c)
{
    int n = 0;
    for (int i = 0; i < r.count;) {
        if (c.word[i] < 0) {
            i++;
            continue;
        }
        int letters = 0, ascii = 0, latin = 0;
        int j = i;
        for (; j < r.count && c.word[j] == c.word[i]; j++) {
            // Arabic's extended letters are other languages' (Persian, Urdu,
            // Kurdish): two of them are what two-byte characters make of UTF-8
            // as often as a word ("诜诜" of 936 as "ڷڷ")
            if (alphabet(c.cls[j]) && !(r.code[j] >= 0x671 && r.code[j] <= 0x6FF)) {
                letters++;
                ascii += r.code[j] < 0x80;
                latin += c.cls[j] == cllatin;
            }
        }
        if (letters >= 2 && (latin < letters || ascii > 0))
            n += letters;
        i = j;
    }
    return n;
}

textverdict judgetext(const textreading &r)
{
    classified c;
    classify(r, c);
    int inside = ideographinside(r, c);
    return {oddchars(r, c),
            strayedmarks(r, c),
            scriptswitches(r, c) + inside,
            capitalinside(r, c),
            symbolsbetween(r, c),
            wordletters(r, c),
            inside};
}

int textoddity(const textverdict &v)
{
    return v.oddchars + v.strayedmarks;
}

int textimplausibility(const textverdict &v)
{
    return textoddity(v) + v.scriptswitches + v.capitalinside + v.symbolsbetween;
}
