// frametext.h - a text frame's content as its encoding says: the characters of UTF-16
// (byte order marks, surrogate pairs), the bytes of ISO-8859-1 and UTF-8, v2.4's
// several values, and the code forms of a genre frame
#pragma once

#include "../fields/source.h"
#include "reader.h"

// Puts the text of t into out (room bytes at most, whole characters): for
// encodings 1 and 2 as UTF-8 (a byte order mark sets the order of what
// follows in encoding 1 and is no character; a surrogate pair is one
// character, a lone surrogate U+FFFD), for encodings 0 and 3 its bytes,
// which only the client's side can read (the code page or UTF-8). A zero
// ends a value: with all, " / " stands between a value and the next one
// that holds something (never before the first); without, the text ends
// at the first. Returns the bytes put; *ascii says whether they are all
// printable ASCII that UTF-16 held (false for encodings 0 and 3, whose
// bytes it does not look at). Never reads past t.length bytes.
int v2textof(const v2text &t, bool all, char *out, int room, bool *ascii);

// The genre a genre frame's text of n bytes names: a code (before v2.4 in
// parentheses, as "(17)" or "(17)Rock"; as a plain number), "RX" (Remix)
// or "CR" (Cover), in parentheses or not. Returns the name, or NULL for
// text of its own; *skip is then the bytes of the text not shown (the
// first '(' of "((", which begins a text that begins with '(').
const char *v2genreoftext(const unsigned char *text, int n, int *skip);

// The bytes of a year of n bytes at text that a frame of version major
// holds: a timestamp of v2.4's TDRC whole (yyyy, yyyy-MM, yyyy-MM-dd,
// yyyy-MM-ddTHH, yyyy-MM-ddTHH:mm, yyyy-MM-ddTHH:mm:ss), else the four
// digits it begins with (v2.3's TYER holds a year alone: 1959 of
// "1959-08-17", of "19591"). 0 where it begins with no four digits ("59",
// "l959"), which no frame holds as a year.
int v2yearform(const char *text, int n, int major);
