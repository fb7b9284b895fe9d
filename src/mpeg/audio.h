// audio.h - an MPEG audio stream's length, bitrate and form: from the header of its
// first frame where the stream bears it out, else from a walk over every frame
#pragma once

#include <stdint.h>

#include "../platform/fileio.h"

// How the stream's bitrate goes.
enum mpegmethod { methodcbr, methodvbr, methodabr };

// Where the length came from.
enum mpegsource { fromxing, frominfo, fromvbri, fromscan, fromestimate };

struct mpegaudio {
    int64_t ms;     // the length as a gapless player plays it, rounded to the millisecond
    int kbps;       // the nominal bitrate of a constant one, else the audio's bytes over its length
    int rate;       // Hz, the first frame's
    int mode;       // mpegmode, the first frame's
    int version;    // mpegversion
    int layer;      // 1, 2 or 3
    int method;     // mpegmethod
    int source;     // mpegsource
    int64_t frames; // the audio frames counted or taken from the header
    int64_t samples; // the samples played: frames' less the encoder's delay and padding
};

// How far junk before the first frame is searched, and how many bytes of
// audio a walk reads at most before it estimates the rest from them.
constexpr int64_t mpegsearchmax = 1 << 20;
constexpr int64_t mpegwalkmax = int64_t(256) << 20;

// Reads the MPEG audio of f that lies from offset start up to end into *a.
// The first frame is the first frame header, from start on (past up to
// mpegsearchmax bytes of junk), that the next frame's header follows (or
// that ends exactly at end). Where it holds a Xing, Info or VBRI header
// whose counts the stream bears out (the bytes from that frame to end; an
// average frame any bitrate of the stream can have; for Info, the frames
// its constant bitrate gives; with a table, the frames the first read
// holds), the length comes from it, less LAME's delay and padding, and the
// call reads only the first 64 KiB of the audio. Else every frame is walked
// (a frame header where the last frame ends, else the next one that the
// frame after it follows: junk inside is passed over), up to mpegwalkmax
// bytes, past which the rest is estimated from the frames walked. A frame
// cut short by end is dropped, as decoders drop it; a LAME header's delay
// still counts on a walk, and its padding where the last frame is whole.
// Returns 1, 0 where no frame is found, or -1
// where the file cannot be read there. Memory: one window of windowpool.h.
int readmpegaudio(rawfile f, int64_t start, int64_t end, mpegaudio *a);

// "CBR", "VBR" or "ABR".
const char *mpegmethodname(int method);

// "xing", "info", "vbri", "scan" or "estimate".
const char *mpegsourcename(int source);
