// writer.cpp - the APEv2 writer: the items walked, the shown ones changed
#include "writer.h"

#include <stdlib.h>
#include <string.h>

#include "footer.h"
#include "items.h"

// Rebuilds an APE tag in memory with some of its text fields changed. The old footer gives the
// bounds of the items, which are then walked in order: each is copied, rewritten or left out by
// the change for its field. Fields to be put that met no item follow at the end, and the footer,
// with its copy as header, comes last because its size and count depend on what was written.
static uint32_t le32(const unsigned char *b)
{
    return b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

static void putle32(unsigned char *b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[i] = static_cast<unsigned char>(v >> (8 * i));
}

constexpr uint32_t hasheader = 1u << 31, isheader = 1u << 29;

// Puts an item of text at out; returns its bytes.
static int64_t putitem(unsigned char *out, const char *key, int keylength, uint32_t flags,
                       const char *text, int length)
{
    putle32(out, static_cast<uint32_t>(length));
    putle32(out + 4, flags & ~6u); // text: bits 1 and 2 clear
    memcpy(out + 8, key, keylength);
    out[8 + keylength] = 0;
    memcpy(out + 9 + keylength, text, length);
    return 9 + keylength + length;
}

// Returns the new tag's length, with the malloc'd bytes in *made for the caller to free; on -1
// *made stays null.
int64_t apebuild(const unsigned char *old, int64_t n, const fieldchange changes[fieldcount],
                 unsigned char **made)
{
    *made = nullptr;
    if (n < apefootersize || apetagsize(old + n - apefootersize) != n)
        return -1;
    const unsigned char *footer = old + n - apefootersize;
    uint32_t version = le32(footer + 8), flags = le32(footer + 20), count = le32(footer + 16);
    // The stored size leaves out the header: with n = 164 and a size of 132 the items start at 32.
    int64_t itemsat = n - le32(footer + 12), itemsend = n - apefootersize;
    bool header = version == 2000 && (flags & hasheader);
    int64_t room = n + apefootersize;
    for (int k = 0; k < fieldcount; k++)
        if (changes[k].action == fieldput)
            room += 8 + 256 + changes[k].length;
    unsigned char *out = static_cast<unsigned char *>(malloc(room));
    if (!out)
        return -1;
    int64_t at = header ? apefootersize : 0;
    uint32_t items = 0;
    bool done[fieldcount] = {};
    int64_t i = itemsat;
    for (uint32_t item = 0; item < count && i + 8 < itemsend; item++) {
        uint32_t length = le32(old + i), itemflags = le32(old + i + 4);
        const void *zero = memchr(old + i + 8, 0, itemsend - i - 8);
        if (!zero)
            break;
        int keylength = static_cast<int>(static_cast<const unsigned char *>(zero) - (old + i + 8));
        int64_t end = i + 9 + keylength + length;
        if (length > itemsend || end > itemsend)
            break;
        const char *key = reinterpret_cast<const char *>(old + i + 8);
        // A binary item or locator gets -1, so it is copied untouched even under a shown name.
        int k = ((itemflags >> 1) & 3) == 0 ? apefieldof(key, keylength) : -1;
        if (k < 0 || changes[k].action == fieldkeep) {
            memcpy(out + at, old + i, end - i);
            at += end - i;
            items++;
        } else if (changes[k].action == fieldput && !done[k]) {
            // The first match keeps its place and its key's spelling; later items of the same
            // field are dropped.
            at += putitem(out + at, key, keylength, itemflags, changes[k].text, changes[k].length);
            items++;
            done[k] = true;
        }
        i = end;
    }
    if (i != itemsend) {
        free(out); // items that do not fill the tag: nothing is guessed
        return -1;
    }
    for (int k = 0; k < fieldcount; k++) {
        if (changes[k].action != fieldput || done[k])
            continue;
        const char *key = apekeyof(k);
        at += putitem(out + at, key, static_cast<int>(strlen(key)), 0, changes[k].text,
                      changes[k].length);
        items++;
    }
    // With a header and 100 bytes of items, at is 132 and so is size, while 164 is returned.
    int64_t size = at - (header ? apefootersize : 0) + apefootersize; // the items and the footer
    unsigned char *f = out + at;
    memcpy(f, footer, apefootersize);
    putle32(f + 12, static_cast<uint32_t>(size));
    putle32(f + 16, items);
    putle32(f + 20, flags & ~isheader);
    at += apefootersize;
    if (header) {
        memcpy(out, f, apefootersize);
        putle32(out + 20, flags | isheader);
    }
    *made = out;
    return at;
}
