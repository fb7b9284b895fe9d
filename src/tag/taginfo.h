// taginfo.h - the tag record, the 128-byte ID3v1 block and the genre names
#pragma once

// Widths of the record's text fields, each with room for its zero byte.
constexpr int titlewidth = 31;
constexpr int artistwidth = 31;
constexpr int albumwidth = 31;
constexpr int yearwidth = 5;
constexpr int commentwidth = 30;

// One tag in memory: five zero-terminated texts, byte for byte as the block
// holds them (the set command chooses their encoding), then the track number
// and the genre code. A track of 0 means "no track"; the read command shows
// a genre of 0 (Blues to other players) as "Unknown", as it always has.
struct taginfo {
    char title[titlewidth];
    char artist[artistwidth];
    char album[albumwidth];
    char year[yearwidth];
    char comment[commentwidth];
    unsigned char track;
    unsigned char genre;
};
static_assert(sizeof(taginfo) == 130, "taginfo is 130 bytes without gaps");

// The last 128 bytes of a tagged file. Text fields carry no terminator of
// their own; the comment takes 29 bytes (97 to 125), so byte 126 is always
// the track number.
struct tagblock {
    char marker[3];
    char title[titlewidth - 1];
    char artist[artistwidth - 1];
    char album[albumwidth - 1];
    char year[yearwidth - 1];
    char comment[commentwidth - 1];
    unsigned char track;
    unsigned char genre;
};
static_assert(sizeof(tagblock) == 128, "tagblock is the 128-byte ID3v1 block");

constexpr int tagsize = sizeof(tagblock);

// Genre codes 0 to 191 have names; 148 is "Unknown" (other players call it
// "Abstract"), and 149 to 191 are Winamp 5.6's extension. 255 is what other
// players write and read as no genre.
constexpr int genrecount = 192;
constexpr int unknowngenre = 148;
constexpr int nogenre = 255;

// Returns the name of genre code, or "Unknown" for a code outside 0 to 191.
const char *genrename(int code);

// Returns the code whose name is name, compared without regard to the case
// of ASCII letters, to blanks (spaces, tabs, no-break spaces) and to the
// marks - / . and ' anywhere in it ("hip hop" is "Hip-Hop", "R & B" is
// "R&B"); the spellings of other players (TagLib's and mutagen's, and
// "Humor") name their codes too. No two codes' names are equal so compared.
// "Unknown" gives nogenre. Returns -1 if no name matches.
int genrecode(const char *name);

// The block codec. buildtag fills all 128 bytes of block from tag: "TAG",
// then each text field copied over its full width (the field's last byte,
// its terminator slot, is not copied), then track and genre unchanged.
// decodetag is its inverse: each text field copied unchanged and given its
// zero byte at the end of its width, track and genre unchanged; nothing is
// trimmed or tested, and the marker is not looked at.
void buildtag(const taginfo &tag, tagblock &block);
void decodetag(const tagblock &block, taginfo &tag);

// True if block begins with "TAG", each letter in either case.
bool hasmarker(const tagblock &block);
