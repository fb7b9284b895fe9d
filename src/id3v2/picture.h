// picture.h - the pictures of an ID3v2 tag: the front cover found, and its bytes copied
// out of the file in pieces, however large
#pragma once

#include <stdint.h>

#include "../platform/fileio.h"

// The bytes of a picture's start kept to tell its kind by.
constexpr int v2picturehead = 16;

// The picture type of a front cover.
constexpr int v2frontcover = 3;

// Where a picture's bytes are, and what the frame says of them.
struct v2picture {
    unsigned char type; // the picture type (3 the front cover)
    char mime[64];      // the MIME type as stored, cut to 63 bytes; v2.2's format as its type
    unsigned char head[v2picturehead]; // the picture's first bytes
    int headn;
    // where its bytes begin in the file, and how they are stored there
    int64_t at;     // the file offset of the first stored byte
    int64_t count;  // the picture's bytes, where the stored form counts them (else -1)
    int64_t rawend; // the file offset where the stored bytes end at the latest
    bool undo;      // every 0x00 after a 0xFF goes (unsynchronisation)
    bool afterff;   // the stored byte before at was a 0xFF
};

// Finds in the ID3v2 tag at the start of f, just opened, the first
// picture of type 3 (a front cover), else the first picture: a v2.2 PIC
// or a v2.3 or v2.4 APIC frame, walked as frames.h walks a tag, through a
// tag unsynchronised as a whole (v2.2, v2.3) or frame by frame (v2.4). A
// compressed or encrypted frame, a link ("-->") and a picture of no bytes
// are passed over. Returns 1 with *p filled, 0 where the file has no tag or
// the tag no picture, -1 where the file cannot be read. Reads the tag once
// in order, passing over large frames by their size; memory: one window of
// windowpool.h.
int v2findpicture(rawfile f, v2picture *p);

// Copies the bytes of picture p of f to out, undone from unsynchronisation,
// through one window. Returns the bytes written, -1 where f cannot be read,
// or -2 where out refuses a write.
int64_t v2copypicture(rawfile f, const v2picture &p, rawfile out);

// The file name extension of p's kind, from its first bytes: ".jpg", ".png",
// ".gif" or ".bmp", else ".bin" (whatever its MIME type says).
const char *v2pictureextension(const v2picture &p);
