// boxes.cpp - the MP4 box walk and the iTunes items
#include "boxes.h"

#include <stdio.h>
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
            int put = total ? snprintf(text, sizeof text, "%u/%u", number, total)
                            : snprintf(text, sizeof text, "%u", number);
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

void readmp4tags(rawfile f, int64_t size, texttags &t)
{
    cleartexttags(t, "MP4");
    fileview v;
    if (!openview(v, f, size))
        return;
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
    closeview(v);
}
