// graphemes.h - where a user-perceived character ends: Unicode's extended grapheme clusters
//
// A cut of text never ends inside a cluster: a letter keeps its accents,
// Thai and Hebrew their vowel marks, an emoji its skin tone, a flag both its
// letters, and Hangul jamo their syllable.
#pragma once

// The grapheme cluster break properties (UAX #29), and Extended_Pictographic.
enum breakprop {
    brkother,
    brkcontrol,
    brkcr,
    brklf,
    brkextend,
    brkzwj,
    brkregionalindicator,
    brkprepend,
    brkspacingmark,
    brkl,
    brkv,
    brkt,
    brklv,
    brklvt,
    brkextendedpictographic
};

struct breakrange {
    unsigned first, last;
    unsigned char prop;
};
extern const breakrange breakranges[];
extern const int breakrangecount;

// The state of a walk along a text, between its characters.
struct breakstate {
    breakprop prev;    // the property of the character before; brkother at the start
    int regional;      // regional indicators in a row before, up to prev
    bool pictographic; // prev ends Extended_Pictographic Extend* (ZWJ)
    bool started;      // a character came before
};

// Starts a walk.
void breakstart(breakstate &s);

// Returns true if a cluster boundary lies before character c, which follows
// what s has seen, and takes c into s. The start of the text is a boundary.
bool breakbefore(breakstate &s, unsigned c);
