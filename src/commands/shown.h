// shown.h - a file's fields as players show them, read once: each from the first of the
// file's tags that holds it, else none; the tags reply, load and save all take them here
#pragma once

#include "../fields/source.h"
#include "../platform/pathcoding.h"
#include "../tag/taginfo.h"
#include "../text/clienttext.h"

// The most bytes of the tags reply each text field shows, and the genre; with
// the other fields and the separators a reply stays under 900 bytes, the
// smallest buffer any client gives.
constexpr int tagstextmax = 180;
constexpr int tagsgenremax = 64;

// A field no source shows.
constexpr int shownnone = -1;

// A field's text holds all a source's text can show in any client's form.
constexpr int shownroom = sourcetextmax + 4;

// One field as shown, in the client's form, controls as spaces, not cut:
// the text of the first source that shows it (see showfields).
struct shownfield {
    int from; // the source's index, or shownnone
    int length;
    char text[shownroom];
};

// The most tags a file's fields come from, and the bytes of their names
// joined by '+'.
constexpr int shownsourcemax = 4;
constexpr int shownnamesmax = shownsourcemax * 12;

struct shownfile {
    char tags[shownnamesmax]; // the names of the sources, joined by '+'
    shownfield fields[fieldcount];
};

// The fields of the count sources at sources as shown to a client speaking
// as mode says, field by field from the first source that shows it: a text
// field where it shows more than blanks, a genre or a year where it has
// text, a track or a disc where it begins with a number (after blanks).
// Code-page text is read as the bytes of an ID3v1 field are (see
// showtext); a character the client's code page lacks shows as '?'.
void showfields(const fieldsource *sources, int count, textmode mode, shownfile &out);

// Reads the file path names once, the tags it holds (see filetags.h), into
// out. Returns false, the reason noted for why, where it cannot be opened
// or holds no tag.
bool readshown(const pathname &path, textmode mode, shownfile &out);

// True if the n bytes at text hold more than blanks.
bool shownsome(const char *text, int n);

// The number a track's n bytes of text begin with, after blanks and zeros,
// at most 9 digits: *digits where they start and *count how many (0 for no
// number), *rest where the text after the number begins (its '/', or the
// end). Returns the number.
long trackof(const char *text, int n, int *digits, int *count, int *rest);

// Puts the fields of s from first up to end (tagfield order) as the tags reply shows
// them, each followed by the byte 0x01: "NULL" for none, a text cut
// at tagstextmax bytes (the genre at tagsgenremax) where a user-perceived
// character ends and "NULL" where only blanks are left, the track as its
// number, the disc too, the year as its first four characters. Returns
// where it ended.
char *putshown(const shownfile &s, int first, int end, char *out, textmode mode);

// Puts field k of s as putshown does, a text cut at limit bytes.
char *putshownfield(const shownfile &s, int k, int limit, char *out, textmode mode);
