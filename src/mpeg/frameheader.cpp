// frameheader.cpp - frame headers, and the Xing, Info, LAME and VBRI headers of a first frame
#include "frameheader.h"

#include <string.h>

// Bitrates in kbps by index: MPEG-1 layers I, II, III; MPEG-2 and 2.5 layer I,
// and layers II and III, which share theirs.
static const short bitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
static const int rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

bool mpegreadheader(const unsigned char *h, mpegframe *f)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    int v = h[1] >> 3 & 3, l = h[1] >> 1 & 3, b = h[2] >> 4, r = h[2] >> 2 & 3;
    if (v == 1 || l == 0 || b == 15 || r == 3)
        return false;
    f->version = v == 3 ? mpeg1 : v == 2 ? mpeg2 : mpeg25;
    f->layer = 4 - l;
    int table = f->version == mpeg1 ? f->layer - 1 : f->layer == 1 ? 3 : 4;
    f->bitrate = bitrates[table][b];
    f->rate = rates[f->version][r];
    f->padding = h[2] >> 1 & 1;
    f->mode = h[3] >> 6;
    f->crc = (h[1] & 1) == 0;
    // MPEG-2 and 2.5 halve layer III's granules per frame, not layer II's
    f->samples = f->layer == 1 ? 384 : f->layer == 2 || f->version == mpeg1 ? 1152 : 576;
    return true;
}

int mpegslot(const mpegframe &f)
{
    return f.layer == 1 ? 4 : 1;
}

// The bytes of a frame per bit per second of its bitrate, times the rate:
// a frame's length without padding is coefficient * bitrate / rate.
static int coefficient(const mpegframe &f)
{
    if (f.layer == 1)
        return 48; // 12 slots of 4 bytes
    return f.layer == 3 && f.version != mpeg1 ? 72 : 144;
}

int mpeglength(const mpegframe &f, int unpadded)
{
    int padding = f.padding * mpegslot(f);
    if (f.bitrate == 0)
        return unpadded > 0 ? unpadded + padding : 0;
    int n = static_cast<int>(static_cast<int64_t>(coefficient(f)) * f.bitrate * 1000 / f.rate);
    // layer I counts in slots of 4 bytes, and cuts to whole slots first
    if (f.layer == 1)
        n = n / 4 * 4;
    return n + padding;
}

int mpegfreebitrate(const mpegframe &f, int unpadded)
{
    int64_t per = static_cast<int64_t>(coefficient(f)) * 1000;
    return static_cast<int>((static_cast<int64_t>(unpadded) * f.rate + per / 2) / per);
}

void mpeglengths(const mpegframe &f, int *shortest, int *longest)
{
    mpegframe g = f;
    int table = f.version == mpeg1 ? f.layer - 1 : f.layer == 1 ? 3 : 4;
    g.padding = 0;
    g.bitrate = bitrates[table][1];
    *shortest = mpeglength(g);
    g.padding = 1;
    g.bitrate = bitrates[table][14];
    *longest = mpeglength(g);
}

static uint32_t be32(const unsigned char *b)
{
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

// The side information after the header (and its CRC): where a Xing header starts.
static int sideinfo(const mpegframe &f)
{
    bool mono = f.mode == modemono;
    if (f.version == mpeg1)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

// Xing's flags: which fields follow them.
constexpr uint32_t xingframes = 1, xingbytes = 2, xingtoc = 4, xingquality = 8;

// LAME's extension after the Xing fields: a 9-byte version, the revision and
// method byte, the lowpass, 8 bytes of replay gain, the flags, the ABR rate,
// then 12 bits of delay and 12 of padding.
constexpr int lameversionsize = 9, lamemethodat = 9, lamedelayat = 21, lamesize = 24;

static void readlame(const unsigned char *b, int n, mpegvbr *v)
{
    // LAME and ffmpeg (as "Lavf" or "Lavc") write the extension; other
    // encoders leave other bytes there
    if (n < lamesize || (memcmp(b, "LAME", 4) != 0 && memcmp(b, "Lavf", 4) != 0 &&
                         memcmp(b, "Lavc", 4) != 0 && memcmp(b, "L3.99", 5) != 0))
        return;
    static_assert(lamemethodat >= lameversionsize, "the method byte follows the version");
    v->lame = true;
    v->method = b[lamemethodat] & 0x0F;
    const unsigned char *d = b + lamedelayat;
    v->delay = d[0] << 4 | d[1] >> 4;
    v->padding = (d[1] & 0x0F) << 8 | d[2];
}

static bool readxing(const unsigned char *b, int n, int at, mpegvbr *v)
{
    if (at + 8 > n)
        return false;
    bool xing = memcmp(b + at, "Xing", 4) == 0, info = memcmp(b + at, "Info", 4) == 0;
    if (!xing && !info)
        return false;
    uint32_t flags = be32(b + at + 4);
    int p = at + 8;
    int need = p + (flags & xingframes ? 4 : 0) + (flags & xingbytes ? 4 : 0) +
               (flags & xingtoc ? 100 : 0) + (flags & xingquality ? 4 : 0);
    if (need > n)
        return false;
    v->kind = xing ? vbrxing : vbrinfo;
    if (flags & xingframes) {
        v->frames = be32(b + p);
        p += 4;
    }
    if (flags & xingbytes) {
        v->bytes = be32(b + p);
        p += 4;
    }
    if (flags & xingtoc) {
        v->hastoc = true;
        memcpy(v->toc, b + p, 100);
        p += 100;
    }
    if (flags & xingquality)
        p += 4;
    readlame(b + p, n - p, v);
    return true;
}

bool mpegreadvbr(const unsigned char *b, int n, const mpegframe &f, mpegvbr *v)
{
    memset(v, 0, sizeof *v);
    v->kind = vbrnone;
    v->frames = -1;
    v->bytes = -1;
    int at = mpegheadersize + sideinfo(f);
    // the header where the side information puts it, and where a CRC before
    // it would, as encoders that protect the frame write it
    if (readxing(b, n, at, v) || (f.crc && readxing(b, n, at + 2, v)))
        return true;
    // Fraunhofer's: 32 bytes after the header, whatever the mode; a version,
    // the delay, the quality, then the bytes and the frames
    constexpr int vbriat = mpegheadersize + 32, vbrisize = 18;
    if (vbriat + vbrisize <= n && memcmp(b + vbriat, "VBRI", 4) == 0) {
        v->kind = vbrvbri;
        v->bytes = be32(b + vbriat + 10);
        v->frames = be32(b + vbriat + 14);
        return true;
    }
    return false;
}

const char *mpegmodename(int mode)
{
    static const char *const names[] = {"Stereo", "Joint Stereo", "Dual Channel", "Mono"};
    return names[mode & 3];
}

char *mpegcodecname(int version, int layer, char *out)
{
    static const char *const versions[] = {"MPEG-1", "MPEG-2", "MPEG-2.5"};
    static const char *const layers[] = {"I", "II", "III"};
    char *at = out;
    for (const char *c = versions[version % 3]; *c;)
        *at++ = *c++;
    for (const char *c = " Layer "; *c;)
        *at++ = *c++;
    for (const char *c = layers[(layer - 1) % 3]; *c;)
        *at++ = *c++;
    *at = 0;
    return out;
}
