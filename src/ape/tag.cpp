// tag.cpp - the APEv2 reader: the footer, then item by item
#include "tag.h"

#include <string.h>

#include "../platform/fileview.h"
#include "footer.h"
#include "items.h"

static uint32_t le32(const unsigned char *b)
{
    return b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// An item's header and name at most: the sizes, the flags, 255 bytes of name and its end.
constexpr int itemheadmax = 8 + 256;

// A value's bytes read at most: all a field keeps, and the values after a first empty one.
constexpr int valuemax = 2 * itemtextmax;

// Adds each value of the n bytes at b (values end at a zero byte) to field k.
static void addvalues(texttags &t, int k, const unsigned char *b, int n)
{
    const char *s = reinterpret_cast<const char *>(b);
    for (int at = 0; at < n;) {
        const void *zero = memchr(s + at, 0, n - at);
        int len = zero ? static_cast<int>(static_cast<const char *>(zero) - (s + at)) : n - at;
        addtextvalue(t, k, s + at, len);
        at += len + 1;
    }
}

void readapetag(rawfile f, int64_t end, texttags &t)
{
    cleartexttags(t, "APEv2");
    fileview v;
    if (end < apefootersize || !openview(v, f, end))
        return;
    const unsigned char *footer = viewbytes(v, end - apefootersize, apefootersize);
    int64_t size = footer ? apetagsize(footer) : 0;
    if (size <= 0 || size > end) {
        closeview(v);
        return;
    }
    t.found = true;
    uint32_t items = le32(footer + 16);
    int64_t itemsend = end - apefootersize;
    int64_t at = end - le32(footer + 12); // the items, past a header where there is one
    for (uint32_t i = 0; i < items && at + 8 < itemsend; i++) {
        int head = itemsend - at < itemheadmax ? static_cast<int>(itemsend - at) : itemheadmax;
        const unsigned char *b = viewbytes(v, at, head);
        if (!b)
            break;
        uint32_t length = le32(b), flags = le32(b + 4);
        const void *zero = memchr(b + 8, 0, head - 8);
        if (!zero)
            break;
        int namelength = static_cast<int>(static_cast<const unsigned char *>(zero) - (b + 8));
        int64_t value = at + 8 + namelength + 1;
        if (length > itemsend - value)
            break;
        bool text = ((flags >> 1) & 3) == 0;
        int k = apefieldof(reinterpret_cast<const char *>(b + 8), namelength);
        if (k >= 0 && text && length > 0) {
            int n = length < static_cast<uint32_t>(valuemax) ? static_cast<int>(length) : valuemax;
            const unsigned char *c = viewbytes(v, value, n);
            if (!c)
                break;
            addvalues(t, k, c, n);
        }
        at = value + length;
    }
    closeview(v);
}
