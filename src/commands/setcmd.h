// setcmd.h - the set command: a tag assembled field by field, then written
#pragma once

#include <stdint.h>

#include "../tag/taginfo.h"

// The tag being assembled. All zero when the module is loaded; each field
// command replaces one field, and nothing ever clears it. Only the set
// command writes it.
extern taginfo pendingtag;

// Runs the one command in data and writes its reply over it. data holds a
// keyword and, after one or more spaces, its argument:
//   "title"/"artist"/"comment" x  stores x cut to 30/30/29 characters, replies it
//   "year" x                      stores the first 4 characters of x, replies them
//   "track" n                     stores getnum(n) mod 256, replies the stored byte
//   "genre" n                     stores getnum(n) mod 256, replies the name of n
//                                 itself ("Unknown" outside 0 to 148)
//   "set" path                    writes pendingtag to path: "S:DONE" or "E:FAILURE";
//                                 "E:ITEMS_NOT_SET" unless title, track, artist,
//                                 year, genre and comment are all set
// Keywords match by prefix and case ("artis" is enough, "settle" is "set").
// No argument replies "E:NO_ARGS"; an unknown keyword leaves data as it is.
// data must hold 31 bytes at least: the longest reply, a title or artist of
// 30 characters, with its zero byte.
void setcommand(char *data);

// Compares at most n bytes of text and key as unsigned values, stopping
// after a zero byte both hold at the same place. Returns 0 if no pair
// differs, else the first differing byte of text minus that of key.
int keycmp(const char *text, const char *key, int n);

// Reads an optional '-' and then decimal digits up to the first non-digit;
// no other sign, no spaces. Returns the value in 32-bit two's complement,
// wrapping without a test, or 0 without any digit.
int32_t getnum(const char *text);
