// audioprops.cpp - the words and sums of the audio's properties
#include "audioprops.h"

#include <string.h>

static void put(char *to, int room, const char *word)
{
    size_t n = strlen(word);
    n = n < static_cast<size_t>(room) - 1 ? n : room - 1;
    memcpy(to, word, n);
    to[n] = 0;
}

void clearaudioprops(audioprops &p)
{
    p.ms = 0;
    p.kbps = 0;
    p.rate = 0;
    p.channels = 0;
    p.mode[0] = 0;
    nameaudio(p, "VBR", "", "");
}

void nameaudio(audioprops &p, const char *method, const char *codec, const char *source)
{
    put(p.method, sizeof p.method, method);
    put(p.codec, sizeof p.codec, codec);
    put(p.source, sizeof p.source, source);
}

int64_t msof(uint64_t count, uint64_t rate)
{
    if (rate == 0)
        return 0;
    // count may hold up to 2^36 samples (FLAC's field) or 100 ns units: no overflow below 2^54
    uint64_t whole = count / rate, part = count % rate;
    return static_cast<int64_t>(whole * 1000 + (part * 1000 + rate / 2) / rate);
}

int kbpsof(int64_t bytes, int64_t ms)
{
    return ms > 0 && bytes > 0 ? static_cast<int>((bytes * 8 + ms / 2) / ms) : 0;
}
