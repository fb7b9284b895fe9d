// header.cpp - the ASF header's objects and attributes
#include "header.h"

#include <string.h>

#include "../platform/fileview.h"
#include "../text/clienttext.h"

// The GUIDs as stored: their first three fields little-endian.
static const unsigned char contentguid[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
static const unsigned char extendedguid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                               0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};

// An object's header: its GUID and its 64-bit size.
constexpr int objectheader = 24;
// The header object's own, after that: the count of its objects and 2 reserved bytes.
constexpr int headerfields = 6;

static uint64_t le(const unsigned char *b, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = v << 8 | b[i];
    return v;
}

// The bytes of a value read at most: UTF-16 of all a field keeps.
constexpr int valuemax = 2 * itemtextmax;

// Adds the n bytes of UTF-16LE at b (up to a zero unit) to field k, as UTF-8.
static void addutf16(texttags &t, int k, const unsigned char *b, int n)
{
    char text[itemtextmax];
    int put = 0;
    for (const unsigned char *at = b, *end = b + n; at + 1 < end;) {
        unsigned u = at[0] | at[1] << 8;
        if (u == 0)
            break;
        at += 2;
        unsigned c = utf16char(u, &at, end, false);
        unsigned char one[4];
        int size = utf8put(c, one);
        if (put + size > itemtextmax)
            break;
        memcpy(text + put, one, size);
        put += size;
    }
    addtextvalue(t, k, text, put);
}

// The content description: five lengths, then the strings in that order.
static void readcontent(fileview &v, int64_t at, int64_t end, texttags &t)
{
    const unsigned char *h = viewbytes(v, at, 10);
    if (!h)
        return;
    static const int fields[5] = {fieldtitle, fieldartist, -1, fieldcomment, -1};
    unsigned lengths[5];
    for (int i = 0; i < 5; i++)
        lengths[i] = h[2 * i] | h[2 * i + 1] << 8;
    at += 10;
    for (int i = 0; i < 5; i++) {
        if (lengths[i] > end - at)
            return;
        int n = lengths[i] < static_cast<unsigned>(valuemax) ? lengths[i] : valuemax;
        const unsigned char *s = fields[i] >= 0 && n > 0 ? viewbytes(v, at, n) : nullptr;
        if (s)
            addutf16(t, fields[i], s, n);
        at += lengths[i];
    }
}

static constexpr fieldkey attributekeys[] = {
    keyof("WM/AlbumTitle", fieldalbum),  keyof("WM/Year", fieldyear),
    keyof("WM/TrackNumber", fieldtrack), keyof("WM/Track", fieldtrack),
    keyof("WM/Genre", fieldgenre),       keyof("WM/AlbumArtist", fieldalbumartist),
    keyof("WM/PartOfSet", fielddisc)};
constexpr int attributecount = sizeof attributekeys / sizeof attributekeys[0];

// The name of n bytes of UTF-16LE at b as ASCII, for the comparison; false
// where it holds another character or is too long.
static bool asciiname(const unsigned char *b, int n, char *out, int room)
{
    int put = 0;
    for (int i = 0; i + 1 < n; i += 2) {
        if (b[i + 1] != 0 || b[i] >= 0x80)
            return false;
        if (b[i] == 0)
            break;
        if (put + 1 >= room)
            return false;
        out[put++] = static_cast<char>(b[i]);
    }
    out[put] = 0;
    return true;
}

// The extended content description: a count, then each attribute's name
// and value, sized.
static void readextended(fileview &v, int64_t at, int64_t end, texttags &t)
{
    const unsigned char *h = viewbytes(v, at, 2);
    if (!h)
        return;
    unsigned count = h[0] | h[1] << 8;
    at += 2;
    for (unsigned i = 0; i < count; i++) {
        const unsigned char *b = viewbytes(v, at, 2);
        if (!b)
            return;
        unsigned namelength = b[0] | b[1] << 8;
        if (namelength + 4 > end - at - 2)
            return;
        char name[32];
        const unsigned char *nb = namelength ? viewbytes(v, at + 2, namelength) : nullptr;
        bool known = nb && asciiname(nb, namelength, name, sizeof name);
        const unsigned char *tv = viewbytes(v, at + 2 + namelength, 4);
        if (!tv)
            return;
        unsigned type = tv[0] | tv[1] << 8, length = tv[2] | tv[3] << 8;
        int64_t value = at + 2 + namelength + 4;
        if (length > end - value)
            return;
        int k =
            known ? fieldnamed(name, static_cast<int>(strlen(name)), attributekeys, attributecount)
                  : -1;
        int n = length < static_cast<unsigned>(valuemax) ? length : valuemax;
        const unsigned char *s = k >= 0 && n > 0 ? viewbytes(v, value, n) : nullptr;
        if (s && type == 0) {
            addutf16(t, k, s, n);
        } else if (s && (type == 3 || type == 4 || type == 5)) {
            int width = type == 3 ? 4 : type == 4 ? 8 : 2;
            if (n >= width) {
                // the old WM/Track counts from 0
                uint64_t number = le(s, width) + (strcmp(name, "WM/Track") == 0 ? 1 : 0);
                char text[24];
                int put = putdecimal(text, number);
                addtextvalue(t, k, text, put);
            }
        }
        at = value + length;
    }
}

// Walks the objects of the header of the file's view: each object's GUID,
// where its content begins and where it ends go to visit.
template <typename visitor> static void walkobjects(fileview &v, visitor visit)
{
    int64_t size = v.end;
    const unsigned char *h = viewbytes(v, 0, objectheader + headerfields);
    uint64_t headersize = h ? le(h + 16, 8) : 0;
    int64_t end = headersize <= static_cast<uint64_t>(size) ? static_cast<int64_t>(headersize) : 0;
    uint32_t objects = h ? static_cast<uint32_t>(le(h + 24, 4)) : 0;
    int64_t at = objectheader + headerfields;
    for (uint32_t i = 0; i < objects && at + objectheader <= end; i++) {
        const unsigned char *o = viewbytes(v, at, objectheader);
        if (!o)
            break;
        uint64_t osize = le(o + 16, 8);
        if (osize < objectheader || osize > static_cast<uint64_t>(end - at))
            break;
        unsigned char guid[16];
        memcpy(guid, o, 16);
        int64_t oend = at + static_cast<int64_t>(osize);
        visit(guid, at + objectheader, oend);
        at = oend;
    }
}

void readasftags(fileview &v, texttags &t)
{
    cleartexttags(t, "ASF");
    walkobjects(v, [&](const unsigned char *guid, int64_t at, int64_t end) {
        if (memcmp(guid, contentguid, 16) == 0) {
            t.found = true;
            readcontent(v, at, end, t);
        } else if (memcmp(guid, extendedguid, 16) == 0) {
            t.found = true;
            readextended(v, at, end, t);
        }
    });
}

static const unsigned char fileguid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
static const unsigned char streamguid[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                             0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
static const unsigned char audioguid[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                            0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

int readasfaudio(fileview &v, audioprops &p)
{
    clearaudioprops(p);
    bool timed = false, heard = false;
    walkobjects(v, [&](const unsigned char *guid, int64_t at, int64_t end) {
        if (memcmp(guid, fileguid, 16) == 0 && end - at >= 80) {
            const unsigned char *b = viewbytes(v, at, 80);
            if (!b)
                return;
            // the play duration in 100 ns, the preroll in ms
            uint64_t play = le(b + 40, 8), preroll = le(b + 56, 8);
            int64_t ms = msof(play, 10000000);
            p.ms = ms > static_cast<int64_t>(preroll) ? ms - static_cast<int64_t>(preroll) : 0;
            timed = true;
        } else if (!heard && memcmp(guid, streamguid, 16) == 0 && end - at >= 54 + 16) {
            const unsigned char *b = viewbytes(v, at, 54 + 16);
            if (!b || memcmp(b, audioguid, 16) != 0)
                return;
            // after the stream's type and its error correction's, its offset,
            // the two lengths, the flags and 4 reserved bytes: WAVEFORMATEX
            const unsigned char *w = b + 54;
            p.channels = static_cast<int>(le(w + 2, 2));
            p.rate = static_cast<int>(le(w + 4, 4));
            p.kbps = static_cast<int>((le(w + 8, 4) * 8 + 500) / 1000);
            unsigned tag = static_cast<unsigned>(le(w, 2));
            nameaudio(p, "CBR",
                      tag == 0x160 || tag == 0x161 || tag == 0x162 || tag == 0x163 ? "WMA"
                                                                                   : "ASF audio",
                      "asf");
            heard = true;
        }
    });
    return timed && heard ? 1 : 0;
}
