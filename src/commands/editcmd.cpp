// editcmd.cpp - the edit command
#include "editcmd.h"

#include <stdlib.h>
#include <string.h>

#include "failure.h"
#include "pending.h"
#include "readcmd.h"
#include "setcmd.h"

// The reply of a failed edit: its "E:" word, the separator, why's reply.
static void failwith(char *data, const char *word)
{
    size_t n = strlen(word);
    memmove(data, word, n);
    data[n] = fieldseparator;
    whyreply(data + n + 1);
}

static void fail(char *data, const char *word, failure f)
{
    notefailure(f);
    failwith(data, word);
}

// Runs "keyword path" on the fields, into line (room bytes).
static void runonfile(char *line, size_t room, const char *keyword, const char *path, size_t n,
                      textmode mode, pendingfields &p)
{
    size_t k = strlen(keyword);
    if (k + 1 + n + 1 > room) {
        line[0] = 0;
        return;
    }
    memcpy(line, keyword, k);
    line[k] = ' ';
    memcpy(line + k + 1, path, n);
    line[k + 1 + n] = 0;
    setcommandon(line, mode, p);
}

// Runs the edit whose parts are in text (a copy of data, the separators made
// zero bytes), on p, with line as the room of each command; its reply into data.
static void runedit(char *data, char *text, char *line, size_t room, textmode mode,
                    pendingfields &p)
{
    char *end = text + strlen(text);
    for (char *c = text; c < end; c++)
        if (*c == fieldseparator)
            *c = 0;
    const char *path = text;
    size_t pathlength = strlen(path);
    // the file's own fields, or none where it has no tag
    runonfile(line, room, "load", path, pathlength, mode, p);
    if (lastfailure() != failnone) {
        failure why = lastfailure();
        if (why != failnotag && why != failnotags) {
            failwith(data, "E:FAILURE");
            return;
        }
        strcpy(line, "clear");
        setcommandon(line, mode, p);
    }
    const char *last = NULL;
    for (char *part = text + pathlength + 1; part < end; part += strlen(part) + 1) {
        if (last) {
            // the line before was a write, and more follows
            fail(data, "E:BAD_LINE", failbadline);
            return;
        }
        if (!strcmp(part, "save") || !strcmp(part, "set")) {
            last = part;
            continue;
        }
        setline kind = setlinekind(part);
        if (kind != linefield && kind != lineclear) {
            fail(data, "E:BAD_LINE", failbadline);
            return;
        }
        strcpy(line, part);
        setcommandon(line, mode, p);
        // a field's value may itself begin with "E:": the failure noted tells
        if (lastfailure() != failnone) {
            failwith(data, line);
            return;
        }
    }
    if (!last) {
        fail(data, "E:NO_WRITE", failnowrite);
        return;
    }
    runonfile(line, room, last, path, pathlength, mode, p);
    if (strcmp(line, "S:DONE") != 0) {
        failwith(data, line);
        return;
    }
    strcpy(data, "S:DONE");
}

void editcommand(char *data, textmode mode)
{
    notefailure(failnone); // a success leaves no failure for why to tell
    if (!strchr(data, fieldseparator)) {
        fail(data, "E:NO_WRITE", failnowrite);
        return;
    }
    // the fields (14 KB), a copy of the line, and the room each command
    // replies in, which a load fills with up to 900 bytes: the heap
    size_t n = strlen(data);
    size_t room = n + 1024;
    pendingfields *p = static_cast<pendingfields *>(calloc(1, sizeof(pendingfields)));
    char *text = static_cast<char *>(malloc(n + 1));
    char *line = static_cast<char *>(malloc(room));
    if (!p || !text || !line) {
        fail(data, "E:FAILURE", failnomemory);
    } else {
        memcpy(text, data, n + 1);
        runedit(data, text, line, room, mode, *p);
    }
    free(p);
    free(text);
    free(line);
}
