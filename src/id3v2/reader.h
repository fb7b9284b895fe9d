// reader.h - the ID3v2 tag at the start of a file: the text of the frames players show
#pragma once

#include "../platform/fileio.h"
#include "../platform/windowpool.h"

// The fields a player shows, in the order of the read reply.
enum v2field { v2title, v2artist, v2album, v2genre, v2track, v2year, v2comment, v2fieldcount };

// The most bytes of a frame's text kept: more than a reply ever shows of one
// field, in any encoding.
constexpr int v2textmax = 512;

// The window a tag is read through: the shown frames of a tag that lie in
// its first 64 KiB cost one read, and a larger frame is passed over by its
// size, never read.
constexpr int v2window = poolwindow;

// One shown frame's text as the tag stores it: the text encoding (0
// ISO-8859-1, or the writer's code page; 1 UTF-16 with a byte order mark; 2
// UTF-16 big-endian; 3 UTF-8) and the bytes after it, undone from
// unsynchronisation (a comment's without its language and description), up
// to v2textmax. length 0: the tag has no such frame with text.
struct v2text {
    unsigned char encoding;
    int length;
    unsigned char text[v2textmax];
};

struct v2tag {
    int major; // 2, 3 or 4; 0 where the file starts with no tag this reader reads
    v2text fields[v2fieldcount];
};

// Reads the ID3v2 tag at the start of the file f, just opened and so at its
// start, into tag: for each field, the first frame for it with text (title
// TIT2/TT2, artist TPE1/TP1, album TALB/TAL, genre TCON/TCO, track TRCK/TRK,
// year TYER/TYE or TDRC, comment the first COMM/COM whose description is
// empty), walked as frames.h walks a tag (an empty frame and one of no ID
// that lands on a frame passed over, iTunes' IDs and plain sizes, a flag of
// an extended header that is not there). A compressed or encrypted frame is
// passed over; a header frames.h does not read is no tag (major 0). A
// damaged tag gives what was read before the damage. Reads no more of the
// file than the tag's first v2window bytes and the windows where shown
// frames lie past them; never reads outside the file. Uses no heap while at
// most a few calls run at once. Where f is left positioned is unspecified.
void readv2tag(rawfile f, v2tag &tag);

// Reads the tag at the start of the n bytes at bytes as readv2tag reads it
// from a file, the bytes past n taken for the end of the file; n below 2
// GiB. Unsynchronisation is undone in place: bytes may change.
void readv2bytes(unsigned char *bytes, int64_t n, v2tag &tag);

// The field a frame's ID shows (v2field), or -1: the IDs read above, TDRC
// the year's too; id holds 3 characters in v2.2 (major 2), else 4. A
// comment is the field's only where its description is empty (see
// v2commenttext).
int v2fieldof(const unsigned char *id, int major);

// Where the text of a comment's content of n bytes begins (its encoding byte
// first, then the language and the description), or -1 if the description
// is not empty or never ends.
int v2commenttext(const unsigned char *content, int64_t n);
