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

static bool le32(const commentbytes &in, uint32_t *n)
{
    unsigned char b[4];
    if (!in.next(in.ctx, b, 4))
        return false;
    *n = b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
}

void readvorbiscomment(const commentbytes &in, texttags &t)
{
    uint32_t vendor, count;
    if (!le32(in, &vendor) || !in.next(in.ctx, nullptr, vendor) || !le32(in, &count))
        return;
    t.found = true;
    unsigned char text[commentmax];
    for (uint32_t i = 0; i < count; i++) {
        uint32_t length;
        if (!le32(in, &length))
            return;
        uint32_t take = length < commentmax ? length : commentmax;
        if (!in.next(in.ctx, text, take) ||
            (length > take && !in.next(in.ctx, nullptr, length - take)))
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
