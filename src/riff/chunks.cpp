// chunks.cpp - the RIFF and FORM chunk walk
#include "chunks.h"

#include <math.h>
#include <string.h>

#include "../platform/fileview.h"

constexpr int fileheader = 12;
constexpr int chunkheader = 8;

// Folds n bytes (8 at most) into a number, the most significant first; little-endian reads from
// the last byte back, so 44 AC gives 0xAC44, 44100.
static uint64_t number(const unsigned char *b, int n, chunkorder order)
{
    uint64_t v = 0;
    for (int i = 0; i < n; i++)
        v = v << 8 | b[order == chunkslittle ? n - 1 - i : i];
    return v;
}

// Walks the chunks after the file's header, by their sizes, unread: each
// chunk's ID, where its content begins and its length (within the file)
// go to visit, which returns false to stop.
template <typename visitor> static void walkchunks(fileview &v, chunkorder order, visitor visit)
{
    int64_t size = v.end;
    int64_t at = fileheader;
    for (int chunks = 0; chunks < 100000 && at + chunkheader <= size; chunks++) {
        const unsigned char *h = viewbytes(v, at, chunkheader);
        if (!h)
            return;
        // Copied out, since visit may read through the same view and h is not relied on after
        // that.
        char id[4];
        memcpy(id, h, 4);
        int64_t n = static_cast<int64_t>(number(h + 4, 4, order));
        int64_t content = at + chunkheader;
        // A chunk that claims more than the file holds is cut to what is left, so visit's length
        // never runs past the end.
        if (!visit(id, content, n < size - content ? n : size - content))
            return;
        // The step uses the claimed size, not the cut one: an overlong chunk carries at past the
        // end and stops the walk. A size of 5 steps 6.
        at = content + n + (n & 1);
    }
}

int64_t findid3chunk(fileview &v, chunkorder order, int64_t *length)
{
    int64_t found = -1;
    walkchunks(v, order, [&](const char *id, int64_t at, int64_t n) {
        if (memcmp(id, "id3 ", 4) != 0 && memcmp(id, "ID3 ", 4) != 0)
            return true;
        found = at;
        *length = n;
        return false;
    });
    return found;
}

// The 80-bit extended float of AIFF's rate, as a whole number of Hz.
static int extendedrate(const unsigned char *b)
{
    int exponent = ((b[0] & 0x7F) << 8 | b[1]) - 16383;
    uint64_t mantissa = number(b + 2, 8, chunksbig);
    // a rate of 1 Hz to a few MHz: the exponent 0 to 23 (2^24 is past any)
    if (exponent < 0 || exponent > 23)
        return 0;
    // The mantissa's top bit is the whole 1, hence the 63: exponent 15 with 0xAC44 in the top 16
    // bits gives 44100.
    return static_cast<int>(ldexp(static_cast<double>(mantissa), exponent - 63) + 0.5);
}

int readchunkaudio(fileview &v, chunkorder order, audioprops &p)
{
    clearaudioprops(p);
    // The chunks may come in either order, so the walk only gathers, and the length is worked out
    // after it.
    bool formed = false;
    int64_t data = -1, frames = -1, byterate = 0;
    walkchunks(v, order, [&](const char *id, int64_t at, int64_t n) {
        if (order == chunkslittle && memcmp(id, "fmt ", 4) == 0 && n >= 16) {
            const unsigned char *b = viewbytes(v, at, 16);
            if (!b)
                return false;
            p.channels = static_cast<int>(number(b + 2, 2, order));
            p.rate = static_cast<int>(number(b + 4, 4, order));
            byterate = static_cast<int64_t>(number(b + 8, 4, order));
            nameaudio(p, "CBR", number(b, 2, order) == 1 ? "PCM" : "WAV audio", "header");
            formed = true;
        } else if (order == chunksbig && memcmp(id, "COMM", 4) == 0 && n >= 18) {
            const unsigned char *b = viewbytes(v, at, 18);
            if (!b)
                return false;
            p.channels = static_cast<int>(number(b, 2, order));
            frames = static_cast<int64_t>(number(b + 2, 4, order));
            // A sample fills whole bytes: 12 bits take 2, and 16-bit stereo at 44100 Hz makes
            // 176400 bytes a second.
            int bits = static_cast<int>(number(b + 6, 2, order));
            p.rate = extendedrate(b + 8);
            byterate = static_cast<int64_t>(p.rate) * p.channels * ((bits + 7) / 8);
            nameaudio(p, "CBR", "PCM", "header");
            formed = true;
        } else if (memcmp(id, order == chunkslittle ? "data" : "SSND", 4) == 0) {
            data = n;
        }
        return true;
    });
    // Past this point the rate is above 0, so the frames can be divided by it.
    if (!formed || p.rate <= 0)
        return 0;
    // Only COMM sets frames; a WAV goes by its data bytes.
    if (frames >= 0)
        p.ms = msof(static_cast<uint64_t>(frames), static_cast<uint64_t>(p.rate));
    else if (data >= 0 && byterate > 0)
        p.ms = msof(static_cast<uint64_t>(data), static_cast<uint64_t>(byterate));
    // Rounded to the nearest: 176400 bytes a second give 1411.
    p.kbps = static_cast<int>((byterate * 8 + 500) / 1000);
    return 1;
}
