// setcmd.cpp - the set command and the pending tag
#include "setcmd.h"

#include <stdio.h>
#include <string.h>

#include "../tag/writer.h"
#include "taglock.h"

taginfo pendingtag;

enum keyword { keytitle, keytrack, keyartist, keyyear, keygenre, keycomment, keyset, keynone };

// The part of each keyword that must match; what follows it on the line
// may be anything up to the space ("titles", "settings"), and a shorter
// form ("art") is no keyword. Tried in this order.
static const struct {
    const char *prefix;
    keyword key;
} keywords[] = {
    {"title", keytitle}, {"track", keytrack},     {"artis", keyartist}, {"year", keyyear},
    {"genre", keygenre}, {"comment", keycomment}, {"set", keyset},
};

// Field capacities in stored bytes. A comment that fills byte 125 makes
// other readers take the block for ID3v1.0 and lose the track.
constexpr int titlecapacity = titlewidth - 1;
constexpr int artistcapacity = artistwidth - 1;
constexpr int yearcapacity = yearwidth - 1;
constexpr int commentcapacity = commentwidth - 1;
constexpr int commentcut = commentcapacity - 1;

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

static keyword findkeyword(const char *line)
{
    for (const auto &k : keywords)
        if (keycmp(line, k.prefix, static_cast<int>(strlen(k.prefix))) == 0)
            return k.key;
    return keynone;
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

static unsigned char genreof(const char *value)
{
    if ((*value >= '0' && *value <= '9') || *value == '-')
        return static_cast<unsigned char>(getnum(value));
    int code = genrecode(value);
    return static_cast<unsigned char>(code < 0 ? 0 : code);
}

static bool allset(const taginfo &tag)
{
    return tag.title[0] && tag.track && tag.artist[0] && tag.year[0] && tag.genre && tag.comment[0];
}

// The tag is taken whole under the lock and written from that copy, so a
// field command on another thread lands before or after it, never inside.
static void writepending(char *data, const char *path, textmode mode)
{
    locktag();
    taginfo tag = pendingtag;
    unlocktag();
    if (!allset(tag)) {
        strcpy(data, "E:ITEMS_NOT_SET");
        return;
    }
    if (writetag(path, pathcodingof(path, mode), tag))
        strcpy(data, "S:DONE");
    else
        strcpy(data, "E:FAILURE");
}

// Replies a stored field as a read will show it.
static void replytext(char *data, const char *field, textmode mode)
{
    char shown[showsize(titlecapacity)];
    strcpy(data, showtext(field, shown, mode));
}

// Stores arg in the field key names and replies; the caller holds the lock.
static void storefield(keyword key, const char *arg, char *data, textmode mode)
{
    switch (key) {
    case keytitle:
        storetext(pendingtag.title, titlewidth, titlecapacity, arg, mode);
        replytext(data, pendingtag.title, mode);
        break;
    case keyartist:
        storetext(pendingtag.artist, artistwidth, artistcapacity, arg, mode);
        replytext(data, pendingtag.artist, mode);
        break;
    case keyyear:
        storetext(pendingtag.year, yearwidth, yearcapacity, arg, mode);
        replytext(data, pendingtag.year, mode);
        break;
    case keycomment:
        // a comment of exactly 29 bytes is kept whole, at the cost it has
        if (!storetext(pendingtag.comment, commentwidth, commentcapacity, arg, mode))
            storetext(pendingtag.comment, commentwidth, commentcut, arg, mode);
        replytext(data, pendingtag.comment, mode);
        break;
    case keytrack:
        pendingtag.track = static_cast<unsigned char>(getnum(arg));
        sprintf(data, "%d", pendingtag.track);
        break;
    case keygenre:
        pendingtag.genre = genreof(arg);
        strcpy(data, genrename(pendingtag.genre));
        break;
    case keyset:
    case keynone:
        break;
    }
}

void setcommand(char *data, textmode mode)
{
    char *arg = findargument(data);
    if (!arg) {
        strcpy(data, "E:NO_ARGS");
        return;
    }
    // the argument lies inside data, so every reply is taken from the
    // stored field or a local, never copied from arg over data
    keyword key = findkeyword(data);
    if (key == keyset) {
        writepending(data, pathof(arg), mode);
    } else if (key != keynone) {
        locktag();
        storefield(key, arg, data, mode);
        unlocktag();
    }
}
