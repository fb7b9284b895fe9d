// simrandom.cpp - clientsim: random lines to both commands, every reply checked for its buffer
#include "clientsim.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lineescape.h"

// Lines made to reach every path of both commands: keywords, runs of
// spaces, long values, separator and high bytes, up to 899 bytes.
void randomlines(host &h, unsigned seed, int count)
{
    static const char *const words[] = {"title",   "track", "artist",      "year",   "genre",
                                        "comment", "set",   "artis",       "settle", "Title",
                                        "",        "-",     "999999999999"};
    static const char *const commands[] = {"mp3set", "mp3read"};
    void *fns[2] = {exportof(h, commands[0]), exportof(h, commands[1])};
    if (!fns[0] || !fns[1]) {
        puts(":random missing");
        return;
    }
    srand(seed);
    static char line[datasize];
    int bad = 0, calls = 0;
    for (int i = 0; i < count; i++) {
        const char *word = words[rand() % (sizeof words / sizeof *words)];
        int maxlen = rand() % 4 == 0 ? datasize - 1 : 1 + rand() % 80;
        int len = static_cast<int>(strlen(word));
        memcpy(line, word, len);
        while (len < maxlen && rand() % 64) {
            int kind = rand() % 8;
            line[len++] = kind < 2 ? ' ' : kind == 2 ? 1 : static_cast<char>(1 + rand() % 255);
        }
        line[len] = 0;
        for (int c = 0; c < 2; c++) {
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
