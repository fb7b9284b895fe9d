// frameheader.h - an MPEG audio frame's header, and the header an encoder puts
// in the first frame: Xing's or Info, LAME's extension of it, or Fraunhofer's VBRI
#pragma once

#include <stdint.h>

constexpr int mpegheadersize = 4;

enum mpegversion { mpeg1, mpeg2, mpeg25 };
enum mpegmode { modestereo, modejoint, modedual, modemono };

// One frame's header, decoded.
struct mpegframe {
    int version; // mpegversion
    int layer;   // 1, 2 or 3
    int bitrate; // kbps; 0 for free format, whose rate only the distance to the next frame tells
    int rate;    // Hz
    int padding; // 1 where the frame has a slot of padding (4 bytes in layer I, else 1)
    int mode;    // mpegmode
    int samples; // per frame
    bool crc;    // a 2-byte CRC follows the header
};

// Reads the 4 bytes at h as a frame header into *f. Returns false where
// they begin no frame: no sync, a reserved version or layer, the bitrate
// index 15 or the rate index 3. Layer II's bitrates that its standard
// forbids with a channel mode are taken, as decoders take them.
bool mpegreadheader(const unsigned char *h, mpegframe *f);

// True if the header at b may follow the one at a in one stream: the same
// version, layer and rate, and both of free format or neither. The bytes of
// both must hold valid headers.
inline bool mpegfollows(const unsigned char *a, const unsigned char *b)
{
    return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C) &&
           ((a[2] & 0xF0) == 0) == ((b[2] & 0xF0) == 0);
}

// The frame's length in bytes with its padding; for free format, from the
// length of its frames without padding (unpadded; 0 where unknown, which
// gives 0).
int mpeglength(const mpegframe &f, int unpadded = 0);

// The bytes a padding slot adds (4 in layer I, else 1).
int mpegslot(const mpegframe &f);

// The bitrate in kbps that frames of f's kind and unpadded bytes carry.
int mpegfreebitrate(const mpegframe &f, int unpadded);

// The shortest and the longest frame (with padding) any bitrate of f's
// version, layer and rate gives.
void mpeglengths(const mpegframe &f, int *shortest, int *longest);

// Which header an encoder put in the first frame.
enum mpegvbrkind { vbrnone, vbrxing, vbrinfo, vbrvbri };

// LAME's encoding methods, the low nibble of its extension's method byte.
enum lamemethod { lameunknown = 0, lamecbr = 1, lameabr = 2, lamecbr2 = 8, lameabr2 = 9 };

// What the first frame's header says of the stream.
struct mpegvbr {
    int kind;       // mpegvbrkind
    int64_t frames; // the audio frames after it; -1 where not given
    int64_t bytes;  // the bytes of the stream, its own frame too; -1 where not given
    bool hastoc;    // toc holds Xing's table: the byte at each percent of the length, in 256ths
    unsigned char toc[100];
    bool lame;   // LAME's extension (which ffmpeg writes too): method, delay and padding
    int method;  // lamemethod (3 to 6 are LAME's VBR kinds)
    int delay;   // the encoder's samples before the audio, LAME's
    int padding; // and after it
};

// Reads the header the first frame f holds, from the n bytes at b (the
// frame from its header on). Returns false, with v->kind vbrnone, where it
// holds none; a Xing or Info header whose flags promise more than the frame
// holds is none.
bool mpegreadvbr(const unsigned char *b, int n, const mpegframe &f, mpegvbr *v);

// The channel mode as players name it: "Stereo", "Joint Stereo", "Dual Channel" or "Mono".
const char *mpegmodename(int mode);

// The codec as players name it: "MPEG-1 Layer III", "MPEG-2.5 Layer II", ...
// into out (at least 20 bytes); returns out.
char *mpegcodecname(int version, int layer, char *out);
