// filetags.h - what a file is, from its bytes, and the tags it holds, as the sources of
// the fields players show, in the order players take them
#pragma once

#include "../fields/source.h"
#include "../fields/texttags.h"
#include "../id3v2/reader.h"
#include "../platform/fileio.h"
#include "../tag/taginfo.h"

// What a file is, from its first bytes, whatever its name says.
enum containerkind {
    containermp3,  // an ID3v2 tag, MPEG audio, or bytes of no other kind
    containerflac, // "fLaC", also after an ID3v2 tag
    containerogg,  // "OggS" with a Vorbis or an Opus first packet (or another codec's)
    containermp4,  // an "ftyp" box first
    containerasf,  // the ASF header object
    containerwav,  // RIFF/WAVE
    containeraiff  // FORM/AIFF or FORM/AIFC
};

// The first bytes that say what a file is (ASF's GUID the longest of its marks).
constexpr int sniffbytes = 16;

// The file's first read for its tags: a page, which holds most tags
// without a cover whole, and no more, as the audio after a small tag is
// read for nothing.
constexpr int headread = 4096;

// What the file f is from its first n bytes at h (v2headersize of them, as
// a read of an ID3v2 header got them, or up to sniffbytes) and, where they
// begin an ID3v2 tag that ends at v2end, from the 4 bytes after it (next,
// nextlength of them: those the tag's read took, else read here). Reads
// what more it needs, and nothing for an MP3 without an ID3v2 tag; *moved
// (where not NULL) says whether it read, and so moved f.
containerkind sniffcontainer(rawfile f, const unsigned char *h, int n, int64_t v2end,
                             const unsigned char *next, int nextlength, bool *moved = nullptr);

// sniffcontainer for a file whose first n bytes h were just read, the end
// of an ID3v2 tag they begin taken from its header.
containerkind sniffhead(rawfile f, const unsigned char *h, int n, bool *moved = nullptr);

// The tags of one file: each reader's own, and the sources over them.
struct filetags {
    containerkind kind;
    v2tag v2;
    taginfo block;
    texttags items;  // the tag of the other formats, or an MP3's APEv2 tag
    int64_t blockat; // where an MP3's ID3v1 block begins, -1 without one
    int count;
    fieldsource sources[3];
};

// Reads what the file f is and the tags it holds (f just opened, so at its
// start) into t: on an MP3 its ID3v2 tag, its APEv2 tag and its ID3v1
// block, in that order; on the others the one tag players read. The first
// read takes headread bytes, which the ID3v2 reader or the other kind's
// reader goes on from. A FLAC stream behind an ID3v2 tag larger than the
// tag's first read (v2window) is read as an MP3, its ID3v2 tag's fields
// shown: its kind would cost every MP3 with a cover a read more. t->count 0
// where it holds none. Never reads outside the file; where f is left
// positioned is unspecified.
void readfiletags(rawfile f, filetags &t);

// A filetags for this call (some 10 KB: not a client thread's stack), one of
// a few kept for the calls at once, else from the heap; NULL where the heap
// has none. givefiletags lets it go.
filetags *takefiletags();
void givefiletags(filetags *t);
