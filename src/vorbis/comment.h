// comment.h - a Vorbis comment (FLAC's VORBIS_COMMENT block, Ogg Vorbis's comment header,
// Opus's OpusTags): NAME=value texts, read from a stream of its bytes
#pragma once

#include <stdint.h>

#include "../fields/texttags.h"

// The bytes of a comment as they come: next(ctx, out, n) puts the next n
// bytes at out (out NULL: passes over them) and returns false where the
// comment's bytes end before them.
struct commentbytes {
    bool (*next)(void *ctx, unsigned char *out, uint32_t n);
    void *ctx;
};

// Reads the comment from in into t (found set; t named by the caller):
// TITLE, ARTIST, ALBUM, DATE (the year), TRACKNUMBER, GENRE, COMMENT and
// DESCRIPTION, ALBUMARTIST (and ALBUM ARTIST), DISCNUMBER, their names in
// any case, a name that comes again a further value. A comment longer
// than a field keeps is read only as far as it keeps it; the rest is
// passed over. Reading ends with what was read where the bytes end.
void readvorbiscomment(const commentbytes &in, texttags &t);
