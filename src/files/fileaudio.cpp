// fileaudio.cpp - a file's audio, by its kind
#include "fileaudio.h"

#include "../asf/header.h"
#include "../flac/stream.h"
#include "../id3v2/frames.h"
#include "../mp4/boxes.h"
#include "../mpeg/frameheader.h"
#include "../ogg/stream.h"
#include "../riff/chunks.h"
#include "filetags.h"
#include "mp3layout.h"

// Tells a file's kind from its first bytes and lets that format's reader fill one audioprops. An
// MP3 is read through the raw handle by readmp3props, the other kinds through a view of the whole
// file, closed before the return. The reader's result goes back to the caller unchanged.
static int readmp3props(rawfile f, audioprops &p)
{
    mpegaudio a;
    int found = mp3audio(f, &a);
    // On 0 or -1, p stays as readfileaudio cleared it.
    if (found <= 0)
        return found;
    p.ms = a.ms;
    p.kbps = a.kbps;
    p.rate = a.rate;
    p.channels = a.mode == modemono ? 1 : 2;
    char codec[24];
    const char *mode = mpegmodename(a.mode);
    int i = 0;
    // Stops at 15 characters, so the ending zero fits.
    for (; mode[i] && i < static_cast<int>(sizeof p.mode) - 1; i++)
        p.mode[i] = mode[i];
    p.mode[i] = 0;
    nameaudio(p, mpegmethodname(a.method), mpegcodecname(a.version, a.layer, codec),
              mpegsourcename(a.source));
    return 1;
}

int readfileaudio(rawfile f, audioprops &p)
{
    clearaudioprops(p);
    unsigned char h[v2headersize];
    int n = rawread(f, h, v2headersize);
    if (n < 0)
        return -1;
    // Has to follow the read directly, as sniffing may read on from where that stopped.
    containerkind kind = sniffhead(f, h, n);
    // a FLAC stream begins past the ID3v2 tag some files have before it
    v2shape shape;
    int64_t v2end = n == v2headersize && v2readheader(h, &shape) ? shape.tagend : 0;
    // This moves f to its end; mp3audiospan positions it anew.
    int64_t size = rawseekend(f, 0);
    if (size < 0)
        return -1;
    if (kind == containermp3)
        return readmp3props(f, p);
    fileview v;
    if (!openview(v, f, size))
        return 0;
    int got;
    switch (kind) {
    case containerflac:
        got = readflacaudio(v, v2end, p);
        break;
    case containerogg:
        got = readoggaudio(v, p);
        break;
    case containermp4:
        got = readmp4audio(v, p);
        break;
    case containerasf:
        got = readasfaudio(v, p);
        break;
    case containerwav:
        got = readchunkaudio(v, chunkslittle, p);
        break;
    // Only AIFF is left here, as MP3 has returned above.
    default:
        got = readchunkaudio(v, chunksbig, p);
        break;
    }
    closeview(v);
    return got;
}
