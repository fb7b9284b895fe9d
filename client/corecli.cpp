// corecli.cpp - the core's three commands on lines from stdin, natively, as clientsim
// runs them through the DLL: for measuring programs that drive both alike.
//
//   corecli [codepage|utf8]     the client's text mode; utf8 (a 7.x client) by default
//
// A line is "mp3read <data>", "mp3set <data>", "mp3tags <data>", "mp3info <data>",
// "mp3pic <data>" or "mp3edit <data>", with "\x{NN}" for the byte NN;
// each prints "<command> = 3 ok <reply>", the reply escaped as clientsim does
// (0x01 as ^A, a backslash as \\, other bytes outside printable ASCII as \x{NN}).
// The code page is the built-in 1252.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commands/editcmd.h"
#include "commands/infocmd.h"
#include "commands/piccmd.h"
#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "commands/tagscmd.h"
#include "lineescape.h"

int main(int argc, char **argv)
{
    textmode mode = argc > 1 && !strcmp(argv[1], "codepage") ? textcodepage : textutf8;
    static char line[16384];
    static char data[10240];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\r\n")] = 0;
        char *space = strchr(line, ' ');
        const char *text = space ? space + 1 : "";
        if (space)
            *space = 0;
        // the commands by the names the DLL exports them under
        static const struct {
            const char *name;
            void (*run)(char *data, textmode mode);
        } commands[] = {{"mp3read", readcommand}, {"mp3set", setcommand}, {"mp3tags", tagscommand},
                        {"mp3info", infocommand}, {"mp3pic", piccommand}, {"mp3edit", editcommand}};
        void (*run)(char *, textmode) = NULL;
        for (const auto &c : commands)
            if (!strcmp(line, c.name))
                run = c.run;
        if (!run) {
            printf("%s missing\n", line);
            continue;
        }
        snprintf(data, sizeof data, "%s", text);
        unescape(data);
        run(data, mode);
        printf("%s = 3 ok ", line);
        printescaped(reinterpret_cast<unsigned char *>(data));
        putchar('\n');
    }
    return 0;
}
