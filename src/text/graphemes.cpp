// graphemes.cpp - the extended grapheme cluster rules of UAX #29 over the generated table
#include "graphemes.h"

#include "ranges.h"

// Hangul syllables, which the table leaves out: LV where no final jamo
// follows the vowel, LVT elsewhere.
constexpr unsigned hangulfirst = 0xAC00, hangullast = 0xD7A3, hangulfinals = 28;

// Returns the property of character c.
static breakprop breakpropof(unsigned c)
{
    // the common case first: printable ASCII has no property
    if (c >= 0x20 && c < 0x7F)
        return brkother;
    if (c >= hangulfirst && c <= hangullast)
        return (c - hangulfirst) % hangulfinals == 0 ? brklv : brklvt;
    const breakrange *r = findrange(breakranges, breakrangecount, c);
    return r ? static_cast<breakprop>(r->prop) : brkother;
}

void breakstart(breakstate &s)
{
    s.prev = brkother;
    s.regional = 0;
    s.pictographic = false;
    s.started = false;
}

static bool boundary(const breakstate &s, breakprop next)
{
    breakprop prev = s.prev;
    if (prev == brkcr && next == brklf) // GB3
        return false;
    if (prev == brkcontrol || prev == brkcr || prev == brklf) // GB4
        return true;
    if (next == brkcontrol || next == brkcr || next == brklf) // GB5
        return true;
    if (prev == brkl && (next == brkl || next == brkv || next == brklv || next == brklvt))
        return false;                                                      // GB6
    if ((prev == brklv || prev == brkv) && (next == brkv || next == brkt)) // GB7
        return false;
    if ((prev == brklvt || prev == brkt) && next == brkt) // GB8
        return false;
    if (next == brkextend || next == brkzwj || next == brkspacingmark) // GB9, GB9a
        return false;
    if (prev == brkprepend) // GB9b
        return false;
    if (prev == brkzwj && s.pictographic && next == brkextendedpictographic) // GB11
        return false;
    if (prev == brkregionalindicator && next == brkregionalindicator) // GB12, GB13
        return s.regional % 2 == 0;
    return true; // GB999
}

bool breakbefore(breakstate &s, unsigned c)
{
    breakprop next = breakpropof(c);
    bool at = !s.started || boundary(s, next);
    // Extended_Pictographic Extend* ZWJ, seen as far as c
    if (next == brkextendedpictographic)
        s.pictographic = true;
    else if (next != brkextend && next != brkzwj)
        s.pictographic = false;
    else if (s.prev == brkzwj)
        s.pictographic = false; // ZWJ ends the run: only an emoji may follow it
    s.regional = next == brkregionalindicator ? s.regional + 1 : 0;
    s.prev = next;
    s.started = true;
    return at;
}
