// writer.h - an ID3v2 tag made anew in memory: the shown frames changed, every other byte kept
#pragma once

#include <stdint.h>

#include "../fields/change.h"
#include "../platform/rewrite.h"
#include "frames.h"
#include "reader.h"

// Whether a tag can be rewritten, and why not.
enum v2verdict {
    v2ok,
    v2absent,    // the file begins with no ID3v2 tag
    v2oldformat, // an ID3v2.2 tag, whose frames this writer does not write
    v2unknown,   // a version past 2.4, or a flag of the header or of a frame to change unknown
    v2unsynced,  // the tag, or a frame to change, is unsynchronised
    v2packed,    // a frame to change is compressed, encrypted or grouped
    v2footer,    // a v2.4 tag with a footer
    v2checksum,  // the extended header holds a checksum of the frames
    v2damaged,   // the tag does not read cleanly to its end
    v2toolarge   // the tag is larger than v2sizemax
};

// The largest tag rewritten: the whole tag is held in memory.
constexpr int64_t v2sizemax = 64 * 1024 * 1024;

// Looks at the first v2headersize bytes of a file. Returns v2ok with the
// size of the whole tag (header included) in *total; v2absent where they
// do not begin with "ID3"; or why a tag that begins so cannot be rewritten
// (v2oldformat, v2unknown, v2unsynced, v2footer, v2damaged, v2toolarge).
v2verdict v2lookheader(const unsigned char *h, int64_t *total);

// The most bytes v2rebuild may make in memory from a tag of length bytes
// there and changes.
int64_t v2roomfor(int64_t length, const fieldchange changes[fieldcount]);

// A tag as a save holds it: the file's tag with the large frames of other
// programs (pictures above all) left in the file, as spans (see rewrite.h)
// that each hold one whole frame, header and content. bytes (length of
// them, from the heap) are then a tag of their own that the reader reads
// as it reads the file's, of the shown frames and the others.
struct v2held {
    unsigned char *bytes;
    int64_t length;
    int64_t total; // the tag's bytes in the file, its header included
    rewritespan spans[rewritespanmax];
    int count;
    // as the walk decided them from the file: v2.4 frame sizes as plain
    // numbers; the extended header's flag set, and none there
    bool plainsizes;
    bool noextended;
    // the bytes after the tag that its last read took with it (at most 4, as
    // many as the file has): what the file's kind is told from, read once
    unsigned char next[4];
    int nextlength;
};

// Reads the tag of total bytes (as v2lookheader measured it from its first
// v2headersize bytes h, which f was just positioned past) into held, each
// frame of another program of 4 KiB or more left in the file (never a
// comment, and none of a tag whose sizes are plain), and anything that does
// not walk as frames read whole for v2rebuild to judge; the size rule is
// decided from the tag's first v2window bytes, as the reader decides it. The read that reaches
// the tag's end takes up to 4 bytes after it into held->next. Touches no more memory
// than the bytes it keeps and one read. Returns 1; 0 where the tag runs past the file or the system
// refused a read (held->bytes is to be freed all the same); -1 where the
// memory could not be had.
int v2readheld(rawfile f, const unsigned char *h, int64_t total, v2held *held);

// Where v2rebuild puts the frames of the fields it shows: v2inplace in the
// place of the field's first frame, as the tag had them; v2ownedlast after
// every other frame, in the order the tag had them, so that later changes
// of the shown fields never move another program's frame (a picture).
enum v2order { v2inplace, v2ownedlast };

// Makes in out (room bytes, v2roomfor of old.length at least) the tag old
// with changes made to the frames of each field:
// title TIT2, artist TPE1, album TALB, genre TCON, track TRCK, year TYER
// (v2.3) or TDRC (v2.4), where either ID counts as the year's, and comment
// the COMM frames whose description is empty (one whose description is not,
// iTunNORM and the like, is no comment). A changed frame takes the place of
// the field's first frame as order says, or comes after the last frame
// where the field has none: v2.3 text as ISO-8859-1 where every character
// has that form and the code page reads it alike, else UTF-16 with a byte
// order mark; v2.4 text as UTF-8; a comment keeps its language ("eng" for a
// new one). The header, the extended header and every other frame are
// copied byte for byte, in their order, old's spans as spans of out (in
// spans, old.count of them, each from where old's was in the file).
// Returns v2ok with the bytes made in memory (header and frames, no
// padding) in *made, and in *moved whether a frame of another program lies
// elsewhere in the file than it did; the header's size is left as old's,
// for v2settotal.
// The frames are walked as frames.h walks them: a frame of no content or of
// no ID is left out, iTunes' v2.2 IDs in v2.3 are the field's frames, v2.4
// plain sizes (old.plainsizes) are written syncsafe, and the flag of an
// extended header that is not there is cleared.
// Refuses, out undefined, a tag whose frames do not fill it cleanly (each
// whole, then only zero bytes), and any verdict of v2lookheader; and a frame
// of a field to change (also one to drop) that is unsynchronised (v2unsynced),
// compressed, encrypted or grouped (v2packed), or that has a flag this writer
// does not know (v2unknown); an extended header with a checksum (v2checksum).
v2verdict v2rebuild(const v2held &old, const fieldchange changes[fieldcount], v2order order,
                    unsigned char *out, int64_t room, int64_t *made, rewritespan *spans,
                    bool *moved);

// Makes the tag in out, made bytes from v2rebuild and spans of left bytes,
// total bytes long in the file: the bytes past made in memory become padding
// (zero, total - left - made of them), the header's size and, in v2.3, the
// extended header's padding size say so. total >= made + left.
void v2settotal(unsigned char *out, int64_t made, int64_t total, int64_t left);
