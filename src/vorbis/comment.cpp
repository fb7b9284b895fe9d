// comment.cpp - the Vorbis comment reader
#include "comment.h"

#include <string.h>

static const char *const commentnames[] = {
    "TITLE",   "ARTIST",      "ALBUM",       "DATE",         "TRACKNUMBER", "GENRE",
    "COMMENT", "DESCRIPTION", "ALBUMARTIST", "ALBUM ARTIST", "DISCNUMBER"};
static const int commentfields[] = {fieldtitle,       fieldartist,      fieldalbum,   fieldyear,
                                    fieldtrack,       fieldgenre,       fieldcomment, fieldcomment,
                                    fieldalbumartist, fieldalbumartist, fielddisc};
static_assert(sizeof commentnames / sizeof commentnames[0] ==
                  sizeof commentfields / sizeof commentfields[0],
              "a field for every name");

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
        if (!in.next(in.ctx, text, take) || !in.next(in.ctx, nullptr, length - take))
            return;
        const void *equals = memchr(text, '=', take < namemax ? take : namemax);
        if (!equals)
            continue;
        int name = static_cast<int>(static_cast<const unsigned char *>(equals) - text);
        int k = fieldnamed(reinterpret_cast<const char *>(text), name, commentnames, commentfields,
                           sizeof commentnames / sizeof commentnames[0]);
        addtextvalue(t, k, reinterpret_cast<const char *>(text) + name + 1,
                     static_cast<int>(take) - name - 1);
    }
}
