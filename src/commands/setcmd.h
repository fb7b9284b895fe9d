// setcmd.h - the set command: a tag assembled field by field, then written
#pragma once

#include <stdint.h>

#include "../text/clienttext.h"
#include "pending.h"

// The value that empties a field.
constexpr char emptyvalue[] = "NULL";

// Runs the one command in data, from a client speaking as mode says, and
// writes its reply over it. data holds a keyword and, after one or more
// spaces, its argument:
//   "title"/"artist"/"album" x  stores x (see storetext) in at most 30 bytes
//   "comment" x          the same in 29 bytes; a value that does not fit
//                        whole is cut to 28, keeping byte 125 for the track
//   "year" x             the same in 4 bytes
//                        each of these marks the field given and replies
//                        the stored field as the read command shows it (see
//                        showtext), a byte 0x01 as a space
//   "track" n            stores getnum(n) mod 256, given unless 0; replies
//                        the stored number
//   "genre" n|name|text  a value that begins with a digit (or '-' and a
//                        digit) stores getnum(n) mod 256, as does the code
//                        form "(n)" of an ID3v2 frame; a genre name (see
//                        genrecode) stores its code; any other text stores
//                        255 and is kept whole for the ID3v2 frame. Always
//                        given. Replies the name of the stored code
//                        ("Unknown" for 148 and 192 to 255), or the text as
//                        the tags command will show it (tagsgenremax bytes)
//   any of these with the value "NULL" stores an empty field (track 0,
//                        genre 255), marks it given and replies as a read
//                        shows it: "NULL", or "Unknown" for the genre
//   "set" path           writes the pending tag (see pending.h) to path
//                        (see pathof); a block replaced keeps its album
//                        unless one was given:
//                        "S:DONE" or "E:FAILURE"; "E:ITEMS_NOT_SET" unless
//                        all of givenforset are given
//   "save" path          writes the pending tag to path as "set" does, with the
//                        same replies, and where the file begins with an
//                        ID3v2.3 or 2.4 tag brings its frames in line with
//                        the given fields (see savepending in savecmd.h)
//   "load" path          fills pendingtag from the file's block, every
//                        field exactly as stored and all given, and replies
//                        as the read command does; a file with an ID3v2 tag
//                        and no block gives the fields the tags command
//                        shows, stored as field commands store them, and
//                        replies with the first seven fields of the tags
//                        command; all kept (see pendingkept). "E:NO_TAG"
//                        (nothing changed) for a file with neither
//   "remove" path        takes the block off the file (see removetag):
//                        "S:DONE", "E:NO_TAG" or "E:FAILURE"
//   "clear"              needs no argument: forgets the pending tag (every
//                        field empty, none given or kept); replies "S:DONE"
//   "why"                needs no argument: replies why this thread's last
//                        "E:" reply was given (see failure.h)
// A keyword matches when the line begins with its prefix in small letters
// (see keywords in setcmd.cpp: "artis" is enough, "settle" is "set"). No
// argument replies "E:NO_ARGS" whatever the first word; an unknown keyword
// leaves data as it is. Every "E:" reply notes its reason for why. data
// must hold 900 bytes, the smallest buffer of any client: a load's reply
// from an ID3v2 tag is the longest.
void setcommand(char *data, textmode mode);

// Runs the one command in data as setcommand does, on the fields p: the
// module's pending tag (modulepending, under its lock) or fields of the
// caller's own, which no other call sees.
void setcommandon(char *data, textmode mode, pendingfields &p);

// What a line of the set command does, by its keyword.
enum setline {
    linefield, // a field command: title, artist, album, year, comment, track, genre
    lineclear, // "clear"
    lineother, // "set", "save", "load", "remove", "why": a file's or the module's
    lineunknown
};
setline setlinekind(const char *line);

// Reads an optional '-' and then decimal digits up to the first non-digit;
// no other sign, no spaces. Returns the value in 32-bit two's complement,
// wrapping without a test, or 0 without any digit.
int32_t getnum(const char *text);
