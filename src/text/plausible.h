// plausible.h - which of two readings of a field is text a person wrote
//
// A field's bytes may read as UTF-8 and as code page text alike. The judge
// looks at the characters of each reading: letters of one script within a
// word, with the case and the marks of that script, and the punctuation and
// digits around them, are what titles hold; characters that titles do not
// hold count against a reading (see plausible.cpp for the list).
#pragma once

// One reading of a field: its characters, and for each whether it came from
// a two-byte character outside the code page's everyday set (see cpcommon).
constexpr int readingmax = 64;
struct textreading {
    unsigned code[readingmax];
    bool rare[readingmax];
    int count;
};

// The judge's verdict on a reading: what counts against it, and how many
// letters stand in words of two or more letters of an alphabet (Latin,
// Greek, Cyrillic, Hebrew, Arabic, Thai).
struct textverdict {
    int odd;
    int wordletters;
};

// Judges the reading r.
textverdict judgetext(const textreading &r);
