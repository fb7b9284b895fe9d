// infocmd.cpp - the info command
#include "infocmd.h"

#include <string.h>

#include "../files/mp3layout.h"
#include "../mpeg/frameheader.h"
#include "failure.h"
#include "readcmd.h"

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
    const int64_t numbers[] = {a.ms, a.kbps, a.rate};
    char *out = data;
    for (int64_t n : numbers) {
        out = putcount(out, n);
        *out++ = fieldseparator;
    }
    out = putword(out, mpegmodename(a.mode));
    out = putword(out, mpegmethodname(a.method));
    out = putword(out, mpegcodecname(a.version, a.layer, codec));
    out = putword(out, mpegsourcename(a.source));
    out[-1] = 0;
}
