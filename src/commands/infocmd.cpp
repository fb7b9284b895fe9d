// infocmd.cpp - the info command
#include "infocmd.h"

#include <string.h>

#include "../files/fileaudio.h"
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
    audioprops a;
    int found = readfileaudio(f, a);
    rawclose(f);
    if (found <= 0) {
        notefailure(found < 0 ? failfileunread : failnoaudio);
        strcpy(data, "E:NO_AUDIO");
        return;
    }
    // the path in data has been used; the reply goes over it
    const int64_t numbers[] = {a.ms, a.kbps, a.rate};
    char *out = data;
    for (int64_t n : numbers) {
        out = putcount(out, n);
        *out++ = fieldseparator;
    }
    // a channel mode where the format has one, else the channels
    char channels[16];
    const char *heard = a.mode[0]         ? a.mode
                        : a.channels == 1 ? "Mono"
                        : a.channels == 2 ? "Stereo"
                                          : channels;
    if (heard == channels) {
        char *end = putcount(channels, a.channels);
        memcpy(end, " channels", 10);
    }
    out = putword(out, heard);
    out = putword(out, a.method);
    out = putword(out, a.codec);
    out = putword(out, a.source);
    out[-1] = 0;
}
