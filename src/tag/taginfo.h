// taginfo.h - the tag record, the 128-byte ID3v1 block and the genre names
#pragma once

// Widths of the record's text fields, each with room for its zero byte.
constexpr int titlewidth = 31;
constexpr int artistwidth = 31;
constexpr int albumwidth = 31;
constexpr int yearwidth = 5;
constexpr int commentwidth = 30;

// One tag in memory: five zero-terminated texts in the host's code page,
// then the track number and the genre code. A track or genre of 0 means
// "not set" to both commands.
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

// Genre names for the codes 0 to 148; 148 is "Unknown". No entry exists
// for 149 to 255: use genrename() where a code may lie outside the table.
constexpr int genrecount = 149;
constexpr int unknowngenre = 148;
extern const char *const genres[genrecount];

// Returns the name of genre code, or "Unknown" for a code outside 0 to 148.
const char *genrename(int code);

// Fills all 128 bytes of block from tag: "TAG", then each text field copied
// over its full width (the field's last byte, its terminator slot, is not
// copied), then track and genre unchanged.
void buildtag(taginfo tag, tagblock &block);

// True if block begins with "TAG", each letter in either case.
bool hasmarker(const tagblock &block);

// Fills tag from block: each text field copied unchanged and given its zero
// byte at the end of its width, track and genre unchanged. Nothing is
// trimmed or tested; the marker is not looked at.
void decodetag(const tagblock &block, taginfo &tag);
