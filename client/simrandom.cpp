// simrandom.cpp - clientsim: random lines to the six commands, every reply checked for its
// buffer
#include "clientsim.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lineescape.h"

// Lines made to reach every path of the commands: keywords, runs of spaces,
// long values, separator and high bytes, up to 899 bytes; with a file, also
// lines that name it, bare (for mp3read, mp3tags, mp3info, mp3pic and mp3edit,
// which then have no second part and write nothing) and after load, save,
// set and remove (for mp3set), since the longest replies come from a load
// of a file with an ID3v2 tag.
void randomlines(host &h, unsigned seed, int count, const char *file)
{
    static const char *const words[] = {"title",   "track", "artist", "year",  "genre",
                                        "comment", "album", "set",    "artis", "settle",
                                        "Title",   "",      "-",      "NULL",  "999999999999",
                                        "save",    "load",  "why",    "clear", "remove"};
    static const char *const pathwords[] = {"load ", "save ", "set ", "remove ", "load "};
    static const char *const commands[] = {"mp3set",  "mp3read", "mp3tags",
                                           "mp3info", "mp3pic",  "mp3edit"};
    constexpr int ncommands = sizeof commands / sizeof *commands;
    void *fns[ncommands];
    for (int c = 0; c < ncommands; c++) {
        if (!(fns[c] = exportof(h, commands[c]))) {
            puts(":random missing");
            return;
        }
    }
    srand(seed);
    static char line[datasize];
    int bad = 0, calls = 0;
    size_t filelen = file ? strlen(file) : 0;
    for (int i = 0; i < count; i++) {
        int len = 0, kind = file ? rand() % 4 : 3;
        if (kind < 2) { // the file, bare or after a keyword of mp3set
            const char *word = kind == 0 ? "" : pathwords[rand() % 5];
            len = static_cast<int>(strlen(word));
            memcpy(line, word, len);
            memcpy(line + len, file, filelen);
            len += static_cast<int>(filelen);
        } else {
            const char *word = words[rand() % (sizeof words / sizeof *words)];
            int maxlen = rand() % 4 == 0 ? datasize - 1 : 1 + rand() % 80;
            len = static_cast<int>(strlen(word));
            memcpy(line, word, len);
            while (len < maxlen && rand() % 64) {
                int k = rand() % 8;
                line[len++] = k < 2 ? ' ' : k == 2 ? 1 : static_cast<char>(1 + rand() % 255);
            }
        }
        line[len] = 0;
        for (int c = 0; c < ncommands; c++) {
            callresult r = runcommand(h, fns[c], line, len);
            calls++;
            if (!r.ok() && bad++ == 0) {
                printf(":random first bad call: %s = %d ", commands[c], r.rc);
                printflags(r);
                putchar(' ');
                printescaped(reinterpret_cast<unsigned char *>(line));
                putchar('\n');
            }
        }
    }
    printf(":random calls=%d bad=%d\n", calls, bad);
}
