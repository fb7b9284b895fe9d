// reader.h - the ID3v2 tag at the start of a file: the text of the frames players show
#pragma once

#include "../fields/fields.h"
#include "../platform/fileio.h"
#include "../platform/windowpool.h"
#include "frames.h"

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
    int major;      // 2, 3 or 4; 0 where the file starts with no tag this reader reads
    int64_t end;    // the offset past the tag (and a v2.4 tag's footer)
    int nextlength; // the bytes of next: those after the tag, where its first read reached them
    unsigned char next[4];
    v2text fields[fieldcount];
};

// Reads the ID3v2 tag at the start of the file f, whose first n bytes (at
// most poolwindow; v2headersize or more where the file has them) were just
// read into window, a window from takewindow that the reading may
// overwrite, into tag: for each field, the first frame for it with text
// (title TIT2/TT2, artist TPE1/TP1, album TALB/TAL, genre TCON/TCO, track
// TRCK/TRK, year TYER/TYE or TDRC, comment the first COMM/COM whose
// description is empty, album artist TPE2/TP2, disc TPOS/TPA), walked as
// frames.h walks a tag (an empty frame and one of no ID that lands on a
// frame passed over, iTunes' IDs and plain sizes, a flag of an extended
// header that is not there). A compressed or encrypted frame is passed
// over; a header frames.h does not read is no tag (major 0), and leaves
// the window as it was. A damaged tag gives what was read before the
// damage. A tag that ends within the n bytes costs no read of its own;
// else reads no more of the file than the tag's first v2window bytes after
// its header and the windows where shown frames lie past them while one of
// the first seven fields is missing (the album artist and the disc are
// read where the bytes are at hand); never reads outside the file. The 4
// bytes after a tag come into next where they lie in the n bytes or in the
// tag's first read (what else the file is shows there). Uses no heap while
// at most a few calls run at once. Where f is left positioned is
// unspecified.
void readv2tagin(rawfile f, unsigned char *window, int n, v2tag &tag);

// Reads the tag at the start of the n bytes at bytes as readv2tagin reads it
// from a file, the bytes past n taken for the end of the file; n below 2
// GiB. Unsynchronisation is undone in place: bytes may change.
void readv2bytes(unsigned char *bytes, int64_t n, v2tag &tag);

// Reads the tag that fills the length bytes at offset at of the file f
// (another container's chunk), as readv2bytes reads it from its first
// v2window bytes: the shown frames of a chunk's tag lie at its start.
void readv2chunk(rawfile f, int64_t at, int64_t length, v2tag &tag);

// The field a frame's ID shows (tagfield), or -1: the IDs read above, TDRC
// the year's too; id holds 3 characters in v2.2 (major 2), else 4. A
// comment is the field's only where its description is empty (see
// v2commenttext).
int v2fieldof(const unsigned char *id, int major);

// The field the frame f of a tag of shape s shows, its header's bytes at h
// (see v2fieldof), or -1 where its ID is none (f.idless). iTunes 12.1's
// "TT2\0" in a v2.3 tag is the v2.2 frame's ID standing for the v2.3 one.
int v2fieldofframe(const v2shape &s, const unsigned char *h, const v2frame &f);

// Where the text of a comment's content of n bytes begins (its encoding byte
// first, then the language and the description), or -1 if the description
// is not empty or never ends.
int v2commenttext(const unsigned char *content, int64_t n);
