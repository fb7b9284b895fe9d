// comment.h - a Vorbis comment (FLAC's VORBIS_COMMENT block, Ogg Vorbis's comment header,
// Opus's OpusTags): NAME=value texts, read from a stream of its bytes
#pragma once

#include <stdint.h>

#include "../fields/texttags.h"

// The bytes of a comment as they come, piece by piece: piece(ctx, &at)
// gives the next of its bytes that lie in one piece of memory (at, valid
// till the next call), their count, or 0 where the comment's bytes end or
// cannot be read; pass(ctx, n) passes over the next n bytes unread, false
// where the comment's bytes end before them.
struct commentbytes {
    int (*piece)(void *ctx, const unsigned char **at);
    bool (*pass)(void *ctx, uint32_t n);
    void *ctx;
};

// Reads the comment from in into t (found set; t named by the caller):
// TITLE, ARTIST, ALBUM, DATE (the year), TRACKNUMBER, GENRE, COMMENT and
// DESCRIPTION, ALBUMARTIST (and ALBUM ARTIST), DISCNUMBER, their names in
// any case, a name that comes again a further value. A comment longer
// than a field keeps is read only as far as it keeps it; the rest is
// passed over. Reading ends with what was read where the bytes end.
void readvorbiscomment(const commentbytes &in, texttags &t);
