// readcmd.h - the read command: a file's tag as one line of seven fields
#pragma once

#include <stdint.h>

#include "../tag/taginfo.h"
#include "../text/clienttext.h"

// The byte between two fields of the read command's reply.
constexpr char fieldseparator = 0x01;

// Puts the number n (n >= 0) in decimal digits at out; returns the end.
char *putcount(char *out, int64_t n);

// Takes the text in data as a path (see pathof), from a client speaking as mode
// says, and writes over it either the file's tag as title, artist, album,
// genre name, track, year and comment joined by the byte 0x01 (an empty
// field as "NULL", genre 0 and codes past the table as "Unknown", track 0
// as "NULL"; each text as showtext gives it, with the byte 0x01 as a space,
// so a reply with a tag always has exactly seven fields), or "E:NO_TAG" when the file
// has no tag or cannot be opened (noted for why: see failure.h). The reply is at most
// readreplymax(mode) bytes, plus its zero byte; data must hold that many. The
// file is never written.
void readcommand(char *data, textmode mode);

// The longest reply of readcommand: the five texts at their widths (each
// byte of a code page field three bytes of UTF-8), the longest genre name,
// a track as "NULL" (longer than its three digits) and six separators.
constexpr int longestgenre = 22; // "Contemporary Christian"
constexpr int readreplymax(textmode mode)
{
    return (mode == textutf8 ? 3 : 1) *
               (titlewidth + artistwidth + albumwidth + yearwidth + commentwidth - 5) +
           longestgenre + 4 + 6;
}

// Writes over data the reply line of readcommand for tag, as mode says;
// data must hold as many bytes as readcommand's.
void replytag(const taginfo &tag, char *data, textmode mode);

// The genre and the track fields of the reply line, each with the separator
// after it: the genre's name ("Unknown" for 0), the track as a decimal
// number ("NULL" for 0). Return the end.
char *putgenre(char *out, unsigned char genre);
char *puttrack(char *out, unsigned char track);
