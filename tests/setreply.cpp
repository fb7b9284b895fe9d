// setreply.cpp - the set command one line at a time, for the tests
#include "setreply.h"

#include <string.h>

#include "commands/setcmd.h"

std::string setreply(const std::string &line, textmode mode)
{
    char data[900];
    strcpy(data, line.c_str());
    setcommand(data, mode);
    return data;
}

void freshmodule()
{
    memset(&pendingtag, 0, sizeof pendingtag);
    memset(modulepending.full, 0, sizeof modulepending.full);
    pendinggiven = 0;
    pendingkept = 0;
}

void fillpending()
{
    for (const char *line :
         {"title Song", "artist Band", "year 2001", "comment Fine", "track 5", "genre 17"})
        setreply(line);
}
