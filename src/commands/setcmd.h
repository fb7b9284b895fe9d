// setcmd.h - the set command: a tag assembled field by field, then written
#pragma once

#include <stdint.h>

#include "../tag/taginfo.h"
#include "clienttext.h"

// The tag being assembled. All zero when the module is loaded; each field
// command replaces one field, and nothing in the module clears it (tests
// do, to play a new load). In the module only setcommand uses it, under the
// lock of taglock.h: each command is whole with respect to it, whatever
// thread calls. It is one per module, so two scripts that fill fields at
// the same time still mix their fields.
extern taginfo pendingtag;

// Runs the one command in data, from a client speaking as mode says, and
// writes its reply over it. data holds a keyword and, after one or more
// spaces, its argument:
//   "title"/"artist" x   stores x (see storetext) in at most 30 bytes
//   "comment" x          the same in 29 bytes; a value that does not fit
//                        whole is cut to 28, keeping byte 125 for the track
//   "year" x             the same in 4 bytes
//                        each of these replies the stored field as the read
//                        command shows it (see showtext)
//   "track" n            stores getnum(n) mod 256, replies the stored byte
//   "genre" n|name       a value that begins with a digit or '-' stores
//                        getnum(n) mod 256; another value that is a genre
//                        name (see genrecode: any case, blanks around it,
//                        other players' spellings, "Unknown" as 255) stores
//                        its code; anything else stores 0. Replies the name
//                        of the stored code ("Unknown" for 148 and 192 to 255)
//   "set" path           writes pendingtag to path (see pathof): "S:DONE" or
//                        "E:FAILURE";
//                        "E:ITEMS_NOT_SET" unless title, track, artist,
//                        year, genre and comment are all set
// A keyword matches when the line begins with its prefix in small letters
// (see keywords in setcmd.cpp: "artis" is enough, "settle" is "set"). No
// argument replies "E:NO_ARGS" whatever the first word; an unknown keyword
// leaves data as it is. data must hold 91 bytes at least: the longest
// reply, a title or artist of 30 code page bytes shown as UTF-8.
void setcommand(char *data, textmode mode);

// Compares at most n bytes of text and key as unsigned values, stopping
// after a zero byte both hold at the same place. Returns 0 if no pair
// differs, else the first differing byte of text minus that of key.
int keycmp(const char *text, const char *key, int n);

// Reads an optional '-' and then decimal digits up to the first non-digit;
// no other sign, no spaces. Returns the value in 32-bit two's complement,
// wrapping without a test, or 0 without any digit.
int32_t getnum(const char *text);
