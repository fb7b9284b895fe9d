// infocmd.cpp - the info command
#include "infocmd.h"

#include <string.h>

#include "../files/mp3layout.h"
#include "../mpeg/frameheader.h"
#include "failure.h"
#include "readcmd.h"

// Puts the number n (n >= 0), then the separator; returns the end.
static char *putnumber(char *out, int64_t n)
{
    char digits[24];
    int k = 0;
    do
        digits[k++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0);
    while (k > 0)
        *out++ = digits[--k];
    *out++ = fieldseparator;
    return out;
}

static char *putword(char *out, const char *word)
{
    size_t n = strlen(word);
    memcpy(out, word, n);
    out[n] = fieldseparator;
    return out + n + 1;
}

void infocommand(char *data, textmode mode)
{
    notefailure(failnone); // a success leaves no failure for why to tell
    rawfile f = rawopenread(pathof(data, mode));
    if (f == rawnone) {
        notereadfailure(tagunopened);
        strcpy(data, "E:NO_AUDIO");
        return;
    }
    mpegaudio a;
    int found = mp3audio(f, &a);
    rawclose(f);
    if (found <= 0) {
        notefailure(found < 0 ? failfileunread : failnoaudio);
        strcpy(data, "E:NO_AUDIO");
        return;
    }
    // the path in data has been used; the reply goes over it
    char codec[24];
    char *out = putnumber(data, a.ms);
    out = putnumber(out, a.kbps);
    out = putnumber(out, a.rate);
    out = putword(out, mpegmodename(a.mode));
    out = putword(out, mpegmethodname(a.method));
    out = putword(out, mpegcodecname(a.version, a.layer, codec));
    out = putword(out, mpegsourcename(a.source));
    out[-1] = 0;
}
