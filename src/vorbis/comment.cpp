// comment.cpp - the Vorbis comment reader
#include "comment.h"

#include <string.h>

static constexpr fieldkey commentkeys[] = {keyof("TITLE", fieldtitle),
                                           keyof("ARTIST", fieldartist),
                                           keyof("ALBUM", fieldalbum),
                                           keyof("DATE", fieldyear),
                                           keyof("TRACKNUMBER", fieldtrack),
                                           keyof("GENRE", fieldgenre),
                                           keyof("COMMENT", fieldcomment),
                                           keyof("DESCRIPTION", fieldcomment),
                                           keyof("ALBUMARTIST", fieldalbumartist),
                                           keyof("ALBUM ARTIST", fieldalbumartist),
                                           keyof("DISCNUMBER", fielddisc)};

// The bytes of one comment read at most: a long name and all a field keeps.
constexpr uint32_t namemax = 64;
constexpr uint32_t commentmax = namemax + itemtextmax;

// Where the reading stands: the piece at hand and what is left of it.
struct commentcursor {
    const commentbytes &in;
    const unsigned char *at;
    uint32_t left;
};

// The next n bytes put together at room from the pieces they lie across;
// NULL where the comment's bytes end before them.
static const unsigned char *gather(commentcursor &c, unsigned char *room, uint32_t n)
{
    for (uint32_t got = 0; got < n;) {
        if (c.left == 0) {
            int k = c.in.piece(c.in.ctx, &c.at);
            if (k <= 0)
                return nullptr;
            c.left = static_cast<uint32_t>(k);
        }
        uint32_t k = n - got < c.left ? n - got : c.left;
        memcpy(room + got, c.at, k);
        got += k;
        c.at += k;
        c.left -= k;
    }
    return room;
}

// The next n bytes, in place where the piece at hand holds them (most
// do), else put together at room (n bytes); NULL where the comment's bytes
// end before them.
static inline const unsigned char *bytesof(commentcursor &c, unsigned char *room, uint32_t n)
{
    if (n > c.left)
        return gather(c, room, n);
    const unsigned char *b = c.at;
    c.at += n;
    c.left -= n;
    return b;
}

static bool passover(commentcursor &c, uint32_t n)
{
    if (n <= c.left) {
        c.at += n;
        c.left -= n;
        return true;
    }
    n -= c.left;
    c.left = 0;
    return c.in.pass(c.in.ctx, n);
}

static inline bool le32(commentcursor &c, uint32_t *n)
{
    unsigned char room[4];
    const unsigned char *b = bytesof(c, room, 4);
    if (!b)
        return false;
    *n = b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
}

void readvorbiscomment(const commentbytes &in, texttags &t)
{
    commentcursor c = {in, nullptr, 0};
    uint32_t vendor, count;
    if (!le32(c, &vendor) || !passover(c, vendor) || !le32(c, &count))
        return;
    t.found = true;
    unsigned char room[commentmax];
    for (uint32_t i = 0; i < count; i++) {
        uint32_t length;
        if (!le32(c, &length))
            return;
        uint32_t take = length < commentmax ? length : commentmax;
        // a value cut here is put together at room: passing over its rest
        // may read other bytes where these lie
        const unsigned char *text = length > take ? gather(c, room, take) : bytesof(c, room, take);
        if (!text || (length > take && !passover(c, length - take)))
            return;
        const void *equals = memchr(text, '=', take < namemax ? take : namemax);
        if (!equals)
            continue;
        int name = static_cast<int>(static_cast<const unsigned char *>(equals) - text);
        int k = fieldnamed(reinterpret_cast<const char *>(text), name, commentkeys,
                           sizeof commentkeys / sizeof commentkeys[0]);
        addtextvalue(t, k, reinterpret_cast<const char *>(text) + name + 1,
                     static_cast<int>(take) - name - 1);
    }
}
