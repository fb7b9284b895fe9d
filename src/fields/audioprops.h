// audioprops.h - what a now-playing line shows of a file's audio, whatever holds it: its
// length, bitrate and form, in the words of the info reply
#pragma once

#include <stdint.h>

struct audioprops {
    int64_t ms;      // the length as a player plays it, rounded to the millisecond
    int kbps;        // the audio's bytes over its length (a constant rate's nominal one)
    int rate;        // Hz
    int channels;    // 1 and 2 are named "Mono" and "Stereo" where mode is empty
    char mode[16];   // an MP3's channel mode ("Joint Stereo"), else empty
    char method[4];  // "CBR", "VBR" or "ABR"
    char codec[24];  // "MPEG-1 Layer III", "FLAC", "Vorbis", "Opus", "AAC", "ALAC", "WMA", "PCM"
    char source[12]; // where the length came from ("xing", "streaminfo", "granule", "mdhd", ...)
};

// Empties p: no audio, VBR, every word empty.
void clearaudioprops(audioprops &p);

// Sets p's words (each cut to fit).
void nameaudio(audioprops &p, const char *method, const char *codec, const char *source);

// The length of count units of a clock of rate units a second, in ms
// (rounded), and the kbps of bytes over ms (0 where ms is 0).
int64_t msof(uint64_t count, uint64_t rate);
int kbpsof(int64_t bytes, int64_t ms);
