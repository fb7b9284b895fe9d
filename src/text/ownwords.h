// ownwords.h - the words of each code page's own languages that win a tie
//
// A field whose bytes read as UTF-8 and in the code page alike, where the
// judge's evidence does not tell the readings apart, is read in the code
// page when it is made of words of the code page's own languages: in a
// code page's own country, "Её" is a word of a Windows tagger, not UTF-8's
// "Ÿ" (TEXT.md). The words come from Debian's word lists
// (tools/ownwords.py writes ownwordtable.cpp).
#pragma once

// One code page's words: their bytes, in the order of their bytes.
struct ownwordlist {
    int codepage;
    const char *const *words;
    int count;
};
extern const ownwordlist ownwordlists[];
extern const int ownwordlistcount;

// True if each word of field (a run of bytes past ASCII and ASCII letters)
// that holds a byte past ASCII is one of the code page's own words, and one
// does.
bool madeofownwords(const unsigned char *field);
