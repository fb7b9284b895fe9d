// audio.cpp - the first frame, its header weighed against the stream, and the walk over the frames
#include "audio.h"

#include <string.h>

#include "../platform/windowpool.h"
#include "frameheader.h"

// The audio as it is read: one window over the file, moved forward by
// keeping what is left of it and reading on, so a walk makes one large
// sequential read per window.
struct audiostream {
    rawfile f;
    unsigned char *w;
    int64_t from; // the file offset of w[0]
    int n;        // the bytes held
    int64_t pos;  // where the file is positioned
    int64_t end;  // the audio's end
    bool failed;  // the file refused a read or a positioning
};

// The k bytes at offset at (k <= poolwindow), or NULL where fewer than k
// lie before the end or the file gives no more (failed says which).
static const unsigned char *need(audiostream &s, int64_t at, int k)
{
    if (at >= s.from && at + k <= s.from + s.n)
        return s.w + (at - s.from);
    if (at + k > s.end)
        return NULL;
    int keep = 0;
    if (at >= s.from && at <= s.from + s.n && s.from + s.n == s.pos) {
        keep = static_cast<int>(s.from + s.n - at);
        memmove(s.w, s.w + (at - s.from), keep);
    } else if (rawseekto(s.f, at) != at) {
        s.failed = true;
        return NULL;
    } else {
        s.pos = at;
    }
    s.from = at;
    int64_t want = s.end - s.pos;
    if (want > poolwindow - keep)
        want = poolwindow - keep;
    int got = rawread(s.f, s.w + keep, static_cast<int>(want));
    if (got < 0) {
        s.failed = true;
        got = 0;
    }
    s.n = keep + got;
    s.pos += got;
    return k <= s.n ? s.w : NULL;
}

// The length of the frame at p whose header is h, into *length; for free
// format the distance to the next header of the same stream, its padding
// aside, into *unpadded (given where known). False where it has none.
static bool lengthat(audiostream &s, int64_t p, const unsigned char *h, int *unpadded, int *length)
{
    mpegframe f;
    mpegreadheader(h, &f);
    if (f.bitrate == 0 && *unpadded == 0) {
        // the longest free-format frame: layer III at 640 kbps and 8 kHz
        constexpr int freemax = 72 * 640 * 1000 / 8000 + 4;
        unsigned char first[mpegheadersize];
        memcpy(first, h, mpegheadersize);
        int64_t last = p + freemax < s.end ? p + freemax : s.end - mpegheadersize;
        for (int64_t q = p + 24; q <= last; q++) {
            const unsigned char *g = need(s, q, mpegheadersize);
            if (!g)
                return false;
            mpegframe next;
            if (g[0] == 0xFF && mpegreadheader(g, &next) && (g[2] & 0xF0) == 0 &&
                mpegfollows(first, g)) {
                *unpadded = static_cast<int>(q - p) - f.padding * mpegslot(f);
                break;
            }
        }
        if (*unpadded <= 0)
            return false;
    }
    *length = mpeglength(f, *unpadded);
    return *length > mpegheadersize;
}

// The first frame at from or after it, before limit, whose next frame
// follows it (or that ends exactly at the end), and where series is given
// one that may follow it: its offset, header and length; -1 for none.
static int64_t findframe(audiostream &s, int64_t from, int64_t limit, const unsigned char *series,
                         unsigned char *header, int *unpadded, int *length)
{
    for (int64_t p = from; p + mpegheadersize <= s.end && p < limit; p++) {
        const unsigned char *h = need(s, p, mpegheadersize);
        if (!h)
            return -1;
        // most junk is no 0xFF: skip to the next one within what is held
        if (h[0] != 0xFF) {
            const unsigned char *held = s.w + s.n;
            const void *ff = memchr(h, 0xFF, held - h);
            p = ff ? s.from + (static_cast<const unsigned char *>(ff) - s.w) - 1
                   : s.from + s.n - mpegheadersize;
            continue;
        }
        mpegframe f;
        if (!mpegreadheader(h, &f) || (series && !mpegfollows(series, h)))
            continue;
        unsigned char here[mpegheadersize];
        memcpy(here, h, mpegheadersize);
        int free = series ? *unpadded : 0, n;
        if (!lengthat(s, p, here, &free, &n))
            continue;
        bool last = p + n == s.end;
        const unsigned char *g = last ? NULL : need(s, p + n, mpegheadersize);
        mpegframe next;
        if (last || (g && mpegreadheader(g, &next) && mpegfollows(here, g))) {
            memcpy(header, here, mpegheadersize);
            *unpadded = free;
            *length = n;
            return p;
        }
        if (s.failed)
            return -1;
    }
    return -1;
}

// What a walk counts.
struct framewalk {
    int64_t frames;
    int64_t bytes;  // the frames' bytes
    int64_t at;     // where it stopped
    int kbps;       // the first frame's bitrate
    bool varied;    // frames of more than one bitrate
    bool estimated; // stopped at mpegwalkmax, the rest not walked
    bool cut;       // the last frame is cut short by the end, and not counted
};

// Walks the frames of the stream whose first frame has header first, from
// p on, to the end (or mpegwalkmax bytes from p).
static void walk(audiostream &s, const unsigned char *first, int unpadded, int64_t p, framewalk *w)
{
    w->frames = 0;
    w->bytes = 0;
    w->varied = false;
    w->estimated = false;
    w->cut = false;
    w->kbps = 0;
    int64_t stop = p + mpegwalkmax;
    int bitrates = -1;
    // A frame's length follows from its header's third byte alone once the stream's
    // version, layer and rate are known: bitrate, rate and padding, the private bit
    // aside. Looked up, a frame costs a few comparisons.
    short lengths[128];
    for (short &n : lengths)
        n = -1;
    while (p + mpegheadersize <= s.end) {
        if (p >= stop) {
            w->estimated = true;
            break;
        }
        const unsigned char *h = need(s, p, mpegheadersize);
        if (!h)
            break;
        int key = h[2] >> 1;
        if (h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && mpegfollows(first, h) && lengths[key] != 0) {
            if (lengths[key] < 0) {
                mpegframe f;
                int n = 0;
                bool frame = mpegreadheader(h, &f) && lengthat(s, p, h, &unpadded, &n);
                lengths[key] = static_cast<short>(frame ? n : 0);
                if (!frame)
                    continue;
            }
            int n = lengths[key];
            // a decoder drops a frame the end cuts short
            if (p + n > s.end) {
                w->cut = true;
                break;
            }
            if (bitrates < 0) {
                mpegframe f;
                mpegreadheader(h, &f);
                bitrates = h[2] >> 4;
                w->kbps = f.bitrate ? f.bitrate : mpegfreebitrate(f, unpadded);
            }
            w->frames++;
            w->bytes += n;
            w->varied |= (h[2] >> 4) != bitrates;
            p += n;
            continue;
        }
        // junk inside the stream: on at the next frame that the one after follows
        unsigned char header[mpegheadersize];
        int length;
        int64_t q = findframe(s, p + 1, stop, first, header, &unpadded, &length);
        if (q < 0) {
            // junk to the walk's bound, with more of the file after it
            w->estimated = !s.failed && stop < s.end && w->frames > 0;
            break;
        }
        p = q;
    }
    w->at = p;
}

// The bitrate in kbps of bytes over samples at rate, rounded.
static int kbpsof(int64_t bytes, int64_t samples, int rate)
{
    if (samples <= 0)
        return 0;
    return static_cast<int>((bytes * 8 * rate + samples * 500) / (samples * 1000));
}

// True if the header v of the first frame f (length n, at p) is borne out
// by the stream: its byte count is the stream's from its frame or from the
// next, its average frame is one the stream's bitrates can make, an Info
// header's frames are those of the constant bitrate of the frame after it,
// and a table's share of the length for the bytes of the first window's
// frames gives about the frames it says.
static bool bornout(audiostream &s, const mpegvbr &v, const mpegframe &f, int64_t p, int n)
{
    int64_t span = s.end - p;
    if (v.frames <= 0 || (v.bytes > 0 && v.bytes != span && v.bytes != span - n))
        return false;
    int shortest, longest;
    mpeglengths(f, &shortest, &longest);
    int64_t bytes = v.bytes > 0 ? v.bytes : span;
    int64_t average = bytes / (v.frames + 1);
    if (f.bitrate != 0 && (average < shortest || average > longest))
        return false;
    // the frames of the first window, as far as they are held already
    int64_t at = p + n, frames = 0;
    unsigned char first[mpegheadersize];
    const unsigned char *h = need(s, at, mpegheadersize);
    if (!h)
        return false;
    memcpy(first, h, mpegheadersize);
    int64_t windowend = s.from + s.n;
    mpegframe g;
    while (at + mpegheadersize <= windowend) {
        h = s.w + (at - s.from);
        if (!mpegreadheader(h, &g) || !mpegfollows(first, h) || g.bitrate == 0)
            break;
        int length = mpeglength(g);
        if (at + length > windowend)
            break;
        frames++;
        at += length;
    }
    if (frames == 0)
        return false;
    if (v.kind == vbrinfo) {
        // a constant rate's frames are its bytes over the mean frame of the first window
        double mean = static_cast<double>(at - (p + n)) / frames;
        double expected = (span - n) / mean;
        return v.frames >= expected - 2 - expected / 500 &&
               v.frames <= expected + 2 + expected / 500;
    }
    if (!v.hastoc)
        return true;
    // the table: the share of the length at which the bytes walked end, in 256ths of the bytes
    double share = 256.0 * (at - p) / bytes;
    if (share < 4)
        return true; // too little of the stream walked for the table's steps to tell
    int i = 0;
    while (i < 99 && v.toc[i + 1] <= share)
        i++;
    double next = i < 99 ? v.toc[i + 1] : 256;
    double step = next - v.toc[i];
    double percent = i + (step > 0 ? (share - v.toc[i]) / step : 0);
    if (percent <= 0)
        return true;
    double implied = frames * 100.0 / percent;
    return implied < v.frames * 1.5 && implied * 1.5 > v.frames;
}

static void describe(const mpegframe &f, mpegaudio *a)
{
    a->rate = f.rate;
    a->mode = f.mode;
    a->version = f.version;
    a->layer = f.layer;
}

// The method a LAME header names; where it names none (ffmpeg's), an Info
// header's is constant and a Xing header's variable.
static int methodof(const mpegvbr &v)
{
    int method = v.lame ? v.method : lameunknown;
    if (method == lameunknown)
        return v.kind == vbrinfo ? methodcbr : methodvbr;
    if (method == lamecbr || method == lamecbr2)
        return methodcbr;
    return method == lameabr || method == lameabr2 ? methodabr : methodvbr;
}

static int readaudio(audiostream &s, int64_t start, mpegaudio *a)
{
    unsigned char first[mpegheadersize];
    int unpadded = 0, n = 0;
    int64_t limit = start + mpegsearchmax;
    int64_t p = findframe(s, start, limit, NULL, first, &unpadded, &n);
    if (p < 0)
        return s.failed ? -1 : 0;
    mpegframe f;
    mpegreadheader(first, &f);
    describe(f, a);
    // the header lies in the side information's first bytes after it
    constexpr int vbrbytes = 512;
    int k = static_cast<int>(n < vbrbytes ? n : vbrbytes);
    const unsigned char *b = need(s, p, k);
    mpegvbr v;
    int64_t audio = p;
    if (b && mpegreadvbr(b, k, f, &v)) {
        audio = p + n;
        if (bornout(s, v, f, p, n)) {
            a->frames = v.frames;
            int64_t samples = v.frames * f.samples;
            if (v.lame && v.delay + v.padding < samples)
                samples -= v.delay + v.padding;
            a->samples = samples;
            a->source = v.kind == vbrxing ? fromxing : v.kind == vbrinfo ? frominfo : fromvbri;
            a->method = methodof(v);
            int64_t bytes = (v.bytes > 0 ? v.bytes : s.end - p) - n;
            if (a->method == methodcbr) {
                const unsigned char *h = need(s, audio, mpegheadersize);
                mpegframe g;
                a->kbps = h && mpegreadheader(h, &g) && g.bitrate ? g.bitrate : f.bitrate;
            } else {
                a->kbps = kbpsof(bytes, v.frames * f.samples, f.rate);
            }
            a->ms = (samples * 1000 + f.rate / 2) / f.rate;
            return 1;
        }
        // a header the stream contradicts: its delay still stands at the
        // start, and its padding at an end that no cut took
        if (!v.lame || v.delay + v.padding >= f.samples * 4)
            v.delay = v.padding = 0;
    } else {
        v.lame = false;
        v.delay = v.padding = 0;
        v.method = 0;
        v.kind = vbrnone;
    }
    if (s.failed)
        return -1;
    framewalk w;
    walk(s, first, unpadded, audio, &w);
    if (s.failed)
        return -1;
    if (w.frames == 0)
        return 0;
    int64_t frames = w.frames;
    if (w.estimated && w.bytes > 0)
        frames = w.frames * (s.end - audio) / (w.at - audio);
    a->frames = frames;
    bool whole = !w.cut && !w.estimated;
    a->samples = frames * f.samples - v.delay - (whole ? v.padding : 0);
    a->source = w.estimated ? fromestimate : fromscan;
    if (v.kind != vbrnone)
        a->method = methodof(v);
    else
        a->method = w.varied ? methodvbr : methodcbr;
    int64_t bytes = w.estimated ? w.bytes * (s.end - audio) / (w.at - audio) : w.bytes;
    if (a->method == methodcbr && w.kbps)
        a->kbps = w.kbps;
    else
        a->kbps = kbpsof(bytes, frames * f.samples, f.rate);
    a->ms = (a->samples * 1000 + f.rate / 2) / f.rate;
    return 1;
}

int readmpegaudio(rawfile f, int64_t start, int64_t end, mpegaudio *a)
{
    memset(a, 0, sizeof *a);
    audiostream s;
    s.f = f;
    s.w = takewindow();
    if (!s.w)
        return -1;
    s.from = start;
    s.n = 0;
    s.pos = -1;
    s.end = end;
    s.failed = false;
    int r = readaudio(s, start, a);
    givewindow(s.w);
    return r;
}

const char *mpegmethodname(int method)
{
    static const char *const names[] = {"CBR", "VBR", "ABR"};
    return names[method % 3];
}

const char *mpegsourcename(int source)
{
    static const char *const names[] = {"xing", "info", "vbri", "scan", "estimate"};
    return names[source % 5];
}
