// shown.h - a file's fields as players show them, read once: each from its ID3v2 frame,
// else from the ID3v1 block, else none; the tags reply, load and save all take them here
#pragma once

#include "../id3v2/reader.h"
#include "../platform/pathcoding.h"
#include "../tag/taginfo.h"
#include "../text/clienttext.h"

// The most bytes of the tags reply each text field shows, and the genre; with
// the other fields and the separators a reply stays under 900 bytes, the
// smallest buffer any client gives.
constexpr int tagstextmax = 180;
constexpr int tagsgenremax = 64;

// Where a field's text comes from.
enum shownsource { shownnone, shownframe, shownblock };

// A field's text holds all a frame's kept bytes can show in any client's form.
constexpr int shownroom = 3 * v2textmax + 4;

// One field as shown, in the client's form, controls as spaces, not cut:
// title, artist, album and comment the frame's text (v2.4's values joined by
// " / "), or the block's field; the genre the name a frame's code stands
// for or its text, or the name of the block's code; the track and the year
// as the frame holds them ("3/12", "1959-08-17"), or the block's.
struct shownfield {
    shownsource from;
    int length;
    char text[shownroom];
};

struct shownfile {
    int v2major; // the ID3v2 tag's version, 0 without one
    bool hasblock;
    shownfield fields[v2fieldcount];
};

// The fields of an ID3v2 tag (v2 may be NULL) and of a block (NULL for
// none) as shown to a client speaking as mode says: a text field from a
// frame that shows more than blanks, a genre from any frame with text, a
// track from a frame with a number, a year from a frame that shows some
// text; else from a block field that is not empty (a genre, any code; a
// track, not 0); else none.
void showfields(const v2tag *v2, const taginfo *block, textmode mode, shownfile &out);

// Reads the file path names once, its ID3v2 tag and its block, into out.
// Returns false, the reason noted for why, where it cannot be opened or has
// neither tag.
bool readshown(const pathname &path, textmode mode, shownfile &out);

// True if the n bytes at text hold more than blanks.
bool shownsome(const char *text, int n);

// The number a track's n bytes of text begin with, after blanks and zeros,
// at most 9 digits: *digits where they start and *count how many (0 for no
// number), *rest where the text after the number begins (its '/', or the
// end). Returns the number.
long trackof(const char *text, int n, int *digits, int *count, int *rest);

// Puts the first count fields of s (v2field order) as the tags reply shows
// them, each followed by the byte 0x01: "NULL" for none, a frame's text cut
// at tagstextmax bytes (the genre at tagsgenremax) where a user-perceived
// character ends and "NULL" where only blanks are left, the track as its
// number, the year as its first four characters. Returns where it ended.
char *putshown(const shownfile &s, int count, char *out, textmode mode);
