// setcmd.cpp - the set command and the pending tag
#include "setcmd.h"

#include <stdio.h>
#include <string.h>

#include "../tag/writer.h"

taginfo pendingtag;

int keycmp(const char *text, const char *key, int n)
{
    for (int i = 0; i < n; i++) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(key[i]);
        if (a != b)
            return a - b;
        if (a == 0)
            break;
    }
    return 0;
}

int32_t getnum(const char *text)
{
    bool negative = *text == '-';
    if (negative)
        text++;
    // unsigned arithmetic wraps by definition, keeping the low eight bits
    // equal to the written number modulo 256
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Returns the argument: the text after the first space and any spaces that
// follow it, or NULL if there is none or only spaces.
static char *findargument(char *data)
{
    char *space = strchr(data, ' ');
    if (!space)
        return NULL;
    while (*space == ' ')
        space++;
    return *space ? space : NULL;
}

// Clears the whole field and stores value in it, cut to the field's
// capacity: the bytes after a text must be zero, as the block copies them.
static void storetext(char *field, int width, const char *value)
{
    memset(field, 0, width);
    size_t len = strlen(value);
    if (len > static_cast<size_t>(width - 1))
        len = width - 1;
    memcpy(field, value, len);
}

static bool allset(const taginfo &tag)
{
    return tag.title[0] && tag.track && tag.artist[0] && tag.year[0] && tag.genre && tag.comment[0];
}

static void writepending(char *data, const char *path)
{
    if (!allset(pendingtag)) {
        strcpy(data, "E:ITEMS_NOT_SET");
        return;
    }
    if (writetag(path, pendingtag))
        strcpy(data, "S:DONE");
    else
        strcpy(data, "E:FAILURE");
}

void setcommand(char *data)
{
    const char *arg = findargument(data);
    if (!arg) {
        strcpy(data, "E:NO_ARGS");
        return;
    }
    // the argument lies inside data, so every reply is taken from the
    // stored field or a local, never copied from arg over data
    if (keycmp(data, "title", 5) == 0) {
        storetext(pendingtag.title, titlewidth, arg);
        strcpy(data, pendingtag.title);
    } else if (keycmp(data, "track", 5) == 0) {
        pendingtag.track = static_cast<unsigned char>(getnum(arg));
        sprintf(data, "%d", pendingtag.track);
    } else if (keycmp(data, "artist", 5) == 0) {
        storetext(pendingtag.artist, artistwidth, arg);
        strcpy(data, pendingtag.artist);
    } else if (keycmp(data, "year", 4) == 0) {
        storetext(pendingtag.year, yearwidth, arg);
        strcpy(data, pendingtag.year);
    } else if (keycmp(data, "genre", 5) == 0) {
        int32_t code = getnum(arg);
        pendingtag.genre = static_cast<unsigned char>(code);
        // the name of the number as given, not of the stored byte
        strcpy(data, genrename(code));
    } else if (keycmp(data, "comment", 7) == 0) {
        storetext(pendingtag.comment, commentwidth, arg);
        strcpy(data, pendingtag.comment);
    } else if (keycmp(data, "set", 3) == 0) {
        writepending(data, arg);
    }
}
