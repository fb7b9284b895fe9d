// frames.h - the walk over an ID3v2 tag's frames, as players walk them: one
// reading of the header, the extended header, the size rule and each
// frame's span, which the reader and the writer both step through
#pragma once

#include <stdint.h>

constexpr int v2headersize = 10;

// Flags of the tag header (v2.2's 0x40 is its compression).
constexpr unsigned char v2unsyncflag = 0x80, v2extendedflag = 0x40, v2experimentalflag = 0x20,
                        v2footerflag = 0x10;

// Flags of a frame, v2.3 and v2.4, as the two bytes read big-endian.
constexpr unsigned v3compressed = 0x0080, v3encrypted = 0x0040, v3grouped = 0x0020;
constexpr unsigned v4grouped = 0x0040, v4compressed = 0x0008, v4encrypted = 0x0004,
                   v4unsync = 0x0002, v4lengthfield = 0x0001;

// What a tag's header and its first frames decide, once for the tag.
struct v2shape {
    int major;           // 2, 3 or 4
    unsigned char flags; // the header's
    int64_t tagend;      // the offset past the tag: the header and its size
    int64_t framesat;    // where the first frame begins, past an extended header
    bool noextended;     // the flag says an extended header, but a frame begins there
    bool oddextended;    // an extended header of a size the version does not define
    bool plainsizes;     // v2.4 frame sizes written as plain numbers, as iTunes did
};

// Reads the header h (v2headersize bytes) into *s. Returns false where it
// begins no tag of version 2.2 to 2.4, with only the flags its version
// defines (no compression in v2.2) and a syncsafe size other than 0.
bool v2readheader(const unsigned char *h, v2shape *s);

// Finds where the frames of s begin from the n bytes at b, those after the
// header: past the extended header where the flag says one (v2.3 6 or 10
// bytes and its size field; v2.4 a syncsafe size of 6 or more, one flag
// byte); where the flag is set but a frame begins at once, there, with
// noextended set; any other extended header by its size, with oddextended
// set. Returns false where none of these fits in the tag.
bool v2findframes(v2shape *s, const unsigned char *b, int64_t n);

// The bytes of a tag at hand: at(ctx, offset, n) gives the n bytes at that
// offset of the tag (the header's first byte is offset 0), or NULL where
// they are not at hand.
struct v2bytes {
    const unsigned char *(*at)(void *ctx, int64_t offset, int n);
    void *ctx;
};

// Bytes in memory as a v2bytes' ctx: the n bytes at b are the tag's first.
struct v2memory {
    const unsigned char *b;
    int64_t n;
};
const unsigned char *v2inmemory(void *memory, int64_t offset, int n);

// Decides s's size rule: a v2.4 tag whose frames do not walk with syncsafe
// sizes and do walk with plain ones has plain sizes. A walk goes from the
// first frame to the padding or the tag's end, or to bytes not at hand,
// which count as walked.
void v2decidesizes(v2shape *s, const v2bytes &b);

// One frame of the walk.
struct v2frame {
    int64_t at;     // the offset of its header
    int header;     // the header's bytes: 6 in v2.2, else 10
    int64_t size;   // the content's bytes, after the header
    unsigned flags; // the two flag bytes, big-endian (0 in v2.2)
    bool idless;    // passed over: its ID is no ID, though its size lands on a frame
};

// What the walk finds at an offset.
enum v2step {
    v2stepframe,  // a frame, in *f
    v2stepend,    // the padding, or the end of the tag
    v2stepdamaged // bytes that are no frame: the walk ends there
};

// Steps through the frame at offset at of s, whose header's bytes are at h
// (its header's bytes, or all to the tag's end where fewer remain). A frame
// is an ID of A-Z0-9 (v2.3 also a v2.2 ID and a zero byte, as iTunes 12.1
// wrote, standing for the v2.3 frame), a size in the tag's rule and flags;
// it runs to the tag's end at most. A frame of size 0 (an old Windows Media
// Player writes them) is a frame. A header whose ID is not one but whose
// size lands on a frame, the padding or the tag's end (b shows which) is a
// frame, idless; any other is damage. The next frame is at f->at +
// f->header + f->size.
v2step v2stepat(const v2shape &s, const unsigned char *h, int64_t at, const v2bytes &b, v2frame *f);

// The shape of the tag at the start of the n bytes at b, as a reader of the
// file decides it (the size rule from the first v2window bytes of the body
// at most): false where they begin no tag whose frames can be found.
bool v2shapebytes(const unsigned char *b, int64_t n, v2shape *s);
