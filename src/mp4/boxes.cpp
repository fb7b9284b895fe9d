// boxes.cpp - the MP4 box walk and the iTunes items
#include "boxes.h"

#include <string.h>

#include "../platform/fileview.h"
#include "../tag/taginfo.h"

// One box: its type, where its content begins and where it ends.
struct box {
    char type[4];
    int64_t content;
    int64_t end;
};

// Reads the header of the box at at, which must end by end. False where
// there is none or its size runs past end.
static bool boxat(fileview &v, int64_t at, int64_t end, box *b)
{
    const unsigned char *h = viewbytes(v, at, 8);
    if (!h)
        return false;
    uint64_t size = static_cast<uint64_t>(h[0]) << 24 | h[1] << 16 | h[2] << 8 | h[3];
    memcpy(b->type, h + 4, 4);
    b->content = at + 8;
    if (size == 1) {
        const unsigned char *l = viewbytes(v, at + 8, 8);
        if (!l)
            return false;
        size = 0;
        for (int i = 0; i < 8; i++)
            size = size << 8 | l[i];
        b->content = at + 16;
    } else if (size == 0) {
        size = static_cast<uint64_t>(end - at);
    }
    if (size < static_cast<uint64_t>(b->content - at) || size > static_cast<uint64_t>(end - at))
        return false;
    b->end = at + static_cast<int64_t>(size);
    return true;
}

// Finds the child of type among the boxes from at up to end.
static bool findbox(fileview &v, int64_t at, int64_t end, const char *type, box *b)
{
    for (int boxes = 0; boxes < 100000 && at < end; boxes++) {
        if (!boxat(v, at, end, b))
            return false;
        if (memcmp(b->type, type, 4) == 0)
            return true;
        at = b->end;
    }
    return false;
}

static const char *const itemnames[] = {"\xA9nam",
                                        "\xA9"
                                        "ART",
                                        "\xA9"
                                        "alb",
                                        "\xA9"
                                        "day",
                                        "trkn",
                                        "\xA9gen",
                                        "\xA9"
                                        "cmt",
                                        "aART",
                                        "disk"};
static const int itemfields[] = {fieldtitle, fieldartist,  fieldalbum,       fieldyear, fieldtrack,
                                 fieldgenre, fieldcomment, fieldalbumartist, fielddisc};

static int fieldofitem(const char *type)
{
    for (int i = 0; i < static_cast<int>(sizeof itemnames / sizeof itemnames[0]); i++)
        if (memcmp(type, itemnames[i], 4) == 0)
            return itemfields[i];
    return memcmp(type, "gnre", 4) == 0 ? fieldgenre : -1;
}

// The value bytes of a data box read at most: all a field keeps.
constexpr int valuemax = itemtextmax;

// Adds the values of item it (field k) to t: each data box's text, or numbers.
static void readitem(fileview &v, const box &it, int k, texttags &t)
{
    box d;
    for (int64_t at = it.content; at < it.end && boxat(v, at, it.end, &d); at = d.end) {
        if (memcmp(d.type, "data", 4) != 0 || d.end - d.content < 8)
            continue;
        const unsigned char *h = viewbytes(v, d.content, 8);
        if (!h)
            return;
        uint32_t type = static_cast<uint32_t>(h[1]) << 16 | h[2] << 8 | h[3];
        int64_t length = d.end - d.content - 8;
        int n = length < valuemax ? static_cast<int>(length) : valuemax;
        const unsigned char *value = n > 0 ? viewbytes(v, d.content + 8, n) : nullptr;
        if (!value)
            continue;
        char text[24];
        if (numberfield(k) && n >= 6) {
            unsigned number = value[2] << 8 | value[3], total = value[4] << 8 | value[5];
            if (number == 0)
                continue;
            int put = putdecimal(text, number);
            if (total) {
                text[put++] = '/';
                put += putdecimal(text + put, total);
            }
            addtextvalue(t, k, text, put);
        } else if (memcmp(it.type, "gnre", 4) == 0 && n >= 2) {
            int code = (value[0] << 8 | value[1]) - 1;
            const char *name = code >= 0 && code < 255 ? genrename(code) : "";
            addtextvalue(t, k, name, static_cast<int>(strlen(name)));
        } else if (type == 1 && !numberfield(k)) {
            addtextvalue(t, k, reinterpret_cast<const char *>(value), n);
        }
    }
}

void readmp4tags(fileview &v, texttags &t)
{
    cleartexttags(t, "MP4");
    int64_t size = v.end;
    box moov, udta, meta, ilst;
    if (findbox(v, 0, size, "moov", &moov) && findbox(v, moov.content, moov.end, "udta", &udta) &&
        findbox(v, udta.content, udta.end, "meta", &meta)) {
        // meta is a full box (4 bytes of version and flags), except in some
        // QuickTime files, whose first child follows at once
        const unsigned char *h = viewbytes(v, meta.content, 8);
        int64_t children = h && memcmp(h + 4, "hdlr", 4) == 0 ? meta.content : meta.content + 4;
        if (findbox(v, children, meta.end, "ilst", &ilst)) {
            t.found = true;
            box it;
            for (int64_t at = ilst.content; at < ilst.end && boxat(v, at, ilst.end, &it);
                 at = it.end) {
                int k = fieldofitem(it.type);
                if (k >= 0)
                    readitem(v, it, k, t);
            }
        }
    }
}

static uint64_t be(const unsigned char *b, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; i++)
        v = v << 8 | b[i];
    return v;
}

// Reads a descriptor's tag and size at *at (of n bytes at b), moving past them.
static bool descriptor(const unsigned char *b, int n, int *at, int *tag, int *size)
{
    if (*at >= n)
        return false;
    *tag = b[(*at)++];
    *size = 0;
    for (int i = 0; i < 4 && *at < n; i++) {
        unsigned char c = b[(*at)++];
        *size = *size << 7 | (c & 0x7F);
        if (!(c & 0x80))
            return *size <= n - *at;
    }
    return false;
}

// The channels AAC's esds says (its AudioSpecificConfig's channel
// configuration), which the sample entry of many encoders leaves at 2; 0
// where it does not say.
static int esdschannels(fileview &v, const box &esds)
{
    int n = esds.end - esds.content < 256 ? static_cast<int>(esds.end - esds.content) : 256;
    const unsigned char *b = n > 4 ? viewbytes(v, esds.content, n) : nullptr;
    int at = 4, tag, size; // past the version and flags
    if (!b || !descriptor(b, n, &at, &tag, &size) || tag != 3 || at + 3 > n)
        return 0;
    unsigned char flags = b[at + 2];
    at += 3 + (flags & 0x80 ? 2 : 0) + (flags & 0x20 ? 2 : 0);
    if (flags & 0x40)
        at += at < n ? 1 + b[at] : n;
    if (!descriptor(b, n, &at, &tag, &size) || tag != 4 || (at += 13) > n ||
        !descriptor(b, n, &at, &tag, &size) || tag != 5 || size < 2)
        return 0;
    // 5 bits of object type (31: 6 more), 4 of rate index (15: 24 more), 4 of channels
    uint32_t bits = static_cast<uint32_t>(b[at]) << 24 | (at + 1 < n ? b[at + 1] << 16 : 0) |
                    (at + 2 < n ? b[at + 2] << 8 : 0) | (at + 3 < n ? b[at + 3] : 0);
    int used = 5;
    if (bits >> 27 == 31)
        used += 6;
    bool explicitrate = ((bits << used) >> 28) == 15;
    used += 4;
    if (explicitrate)
        return 0; // 24 bits of rate: past what was read
    return static_cast<int>((bits << used) >> 28);
}

// The sample entry of the track: its codec, channels and rate. False where
// it is neither AAC nor ALAC.
static bool sampleentry(fileview &v, const box &stbl, audioprops &p)
{
    box stsd, entry;
    if (!findbox(v, stbl.content, stbl.end, "stsd", &stsd) ||
        !boxat(v, stsd.content + 8, stsd.end, &entry))
        return false;
    bool aac = memcmp(entry.type, "mp4a", 4) == 0, alac = memcmp(entry.type, "alac", 4) == 0;
    const unsigned char *e = viewbytes(v, entry.content, 28);
    if ((!aac && !alac) || !e)
        return false;
    // 6 reserved bytes and the data reference, 8 of version and vendor, then these
    p.channels = static_cast<int>(be(e + 16, 2));
    p.rate = static_cast<int>(be(e + 24, 4) >> 16);
    box esds;
    int channels =
        aac && findbox(v, entry.content + 28, entry.end, "esds", &esds) ? esdschannels(v, esds) : 0;
    if (channels > 0 && channels < 8)
        p.channels = channels;
    nameaudio(p, "VBR", aac ? "AAC" : "ALAC", "mdhd");
    return true;
}

int readmp4audio(fileview &v, audioprops &p)
{
    clearaudioprops(p);
    int64_t size = v.end;
    int found = 0;
    int64_t media = 0;
    box b, moov;
    for (int64_t at = 0; at < size && boxat(v, at, size, &b); at = b.end)
        if (memcmp(b.type, "mdat", 4) == 0)
            media += b.end - b.content;
    if (findbox(v, 0, size, "moov", &moov)) {
        box trak;
        for (int64_t at = moov.content; !found && at < moov.end && boxat(v, at, moov.end, &trak);
             at = trak.end) {
            box mdia, mdhd, minf, stbl;
            if (memcmp(trak.type, "trak", 4) != 0 ||
                !findbox(v, trak.content, trak.end, "mdia", &mdia) ||
                !findbox(v, mdia.content, mdia.end, "mdhd", &mdhd) ||
                !findbox(v, mdia.content, mdia.end, "minf", &minf) ||
                !findbox(v, minf.content, minf.end, "stbl", &stbl) || !sampleentry(v, stbl, p))
                continue;
            const unsigned char *h = viewbytes(v, mdhd.content, 32);
            if (!h)
                continue;
            bool wide = h[0] == 1;
            uint64_t scale = wide ? be(h + 20, 4) : be(h + 12, 4);
            uint64_t duration = wide ? be(h + 24, 8) : be(h + 16, 4);
            p.ms = msof(duration, scale);
            if (p.rate <= 0)
                p.rate = static_cast<int>(scale);
            found = 1;
        }
    }
    if (found)
        p.kbps = kbpsof(media, p.ms);
    return found;
}
