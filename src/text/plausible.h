// plausible.h - which of two readings of a field is text a person wrote
//
// A field's bytes may read as UTF-8 and as code page text alike. The judge
// looks at the characters of each reading, rule by rule (TEXT.md names each
// and says why it counts): letters of one script within a word, with the
// case and the marks of that script, and the punctuation and digits around
// them, are what titles hold; each rule counts what titles do not hold.
#pragma once

// One reading of a field: its characters, and for each whether it came from
// a two-byte character outside the code page's everyday set (see cpcommon),
// or a lead byte the field ends on (rare); and whether it is a character
// the code page holds (own: the ˆ and ˜ of 1252, the ˇ ˘ ˛ ˙ ˝ of 1250,
// the ΄ ΅ of 1253, the box drawing of 932), which its users type, so
// that it is no odd character there.
constexpr int readingmax = 64;
struct textreading {
    unsigned code[readingmax];
    bool rare[readingmax];
    bool own[readingmax];
    int count;
};

// What each rule finds in a reading.
struct textverdict {
    // characters titles do not hold: code points Unicode has not assigned and
    // noncharacters, controls, private use, IPA, archaic or
    // extended Cyrillic and Greek, box drawing, the scripts of no code page;
    // and the rare two-byte characters of a reading of more than one
    // character
    int oddchars;
    // combining marks that follow no letter of their script
    int strayedmarks;
    // scripts switching inside a word, but Latin letters beside hanzi, kana
    // or hangul ("CD付き", "QQ群"); half-width katakana beside any other
    int scriptswitches;
    // a capital past ASCII after a small letter inside a word
    int capitalinside;
    // symbols past ASCII between two Latin, Greek or Cyrillic letters with
    // no space: "æ—¥æœ¬", the mark of UTF-8 read in a code page
    int symbolsbetween;
    // the letters of an alphabet (Latin, Greek, Cyrillic, Hebrew, Arabic,
    // Thai) in words that hold two or more of them; where they are all Latin,
    // with an ASCII one among them
    int wordletters;
    // of the script switches, one hanzi, kana or hangul alone between
    // Latin letters of a word: evidence in every code page
    int ideographinside;
};

// True if c is one of the characters titles do not hold, whatever stands
// beside it (the odd characters of textverdict, but the rare ones).
bool oddcharacter(unsigned c);

// Judges the reading r by every rule.
textverdict judgetext(const textreading &r);

// What counts against a reading in any code page: odd characters and
// strayed marks.
int textoddity(const textverdict &v);

// What counts against a reading where both may be true, in a code page of
// two-byte characters: textoddity and the word rules (script switches,
// capitals inside, symbols between letters). A reading's shortness is no
// evidence: one letter, one sign, a Latin name with one hanzi are titles.
int textimplausibility(const textverdict &v);

// The code points Unicode has assigned, in ranges in order (assignedtable.cpp,
// which tools/breaktable.py writes from Debian's unicode-data): no
// noncharacter and no code point of no character is among them.
struct assignedrange {
    unsigned first, last;
};
extern const assignedrange assignedranges[];
extern const int assignedrangecount;

// True if Unicode has assigned c to a character (a noncharacter is none).
bool assigned(unsigned c);
