// setcmd.cpp - the set command and the pending tag
#include "setcmd.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "../platform/taglock.h"
#include "../tag/writer.h"

taginfo pendingtag;

// What a keyword does: store a text field, the track or the genre, or write.
enum keyword { keytext, keytrack, keygenre, keyset };

// Field capacities in stored bytes. A comment that fills byte 125 makes
// other readers take the block for ID3v1.0 and lose the track, so one that
// does not fit whole is cut to 28; one of exactly 29 is kept, at that cost.
constexpr int commentcut = commentwidth - 2;

// The part of each keyword that must match; what follows it on the line
// may be anything up to the space ("titles", "settings"), and a shorter
// form ("art") is no keyword. Tried in this order. A text field's entry
// names where it lies in the pending tag, its width (it holds one byte
// less) and the bytes a value that does not fit whole is cut to.
struct keyentry {
    const char *prefix;
    keyword key;
    size_t offset;
    int width;
    int cut;
};
static const keyentry keywords[] = {
    {"title", keytext, offsetof(taginfo, title), titlewidth, titlewidth - 1},
    {"track", keytrack, 0, 0, 0},
    {"artis", keytext, offsetof(taginfo, artist), artistwidth, artistwidth - 1},
    {"year", keytext, offsetof(taginfo, year), yearwidth, yearwidth - 1},
    {"genre", keygenre, 0, 0, 0},
    {"comment", keytext, offsetof(taginfo, comment), commentwidth, commentcut},
    {"set", keyset, 0, 0, 0},
};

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

// Returns the entry whose prefix begins line, or NULL.
static const keyentry *findkeyword(const char *line)
{
    for (const auto &k : keywords)
        if (keycmp(line, k.prefix, static_cast<int>(strlen(k.prefix))) == 0)
            return &k;
    return NULL;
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
static void writepending(char *data, const pathname &path)
{
    locktag();
    taginfo tag = pendingtag;
    unlocktag();
    if (!allset(tag)) {
        strcpy(data, "E:ITEMS_NOT_SET");
        return;
    }
    if (writetag(path, tag))
        strcpy(data, "S:DONE");
    else
        strcpy(data, "E:FAILURE");
}

// Stores arg in the field k names and replies as a read will show it; the
// caller holds the lock.
static void storefield(const keyentry &k, const char *arg, char *data, textmode mode)
{
    char *pending = reinterpret_cast<char *>(&pendingtag);
    if (k.key == keytext) {
        char *field = pending + k.offset;
        int capacity = k.width - 1;
        if (!storetext(field, k.width, capacity, arg, mode) && k.cut != capacity)
            storetext(field, k.width, k.cut, arg, mode);
        char shown[showsize(titlewidth)];
        strcpy(data, showtext(field, shown, mode));
    } else if (k.key == keytrack) {
        pendingtag.track = static_cast<unsigned char>(getnum(arg));
        sprintf(data, "%d", pendingtag.track);
    } else {
        pendingtag.genre = genreof(arg);
        strcpy(data, genrename(pendingtag.genre));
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
    const keyentry *k = findkeyword(data);
    if (k && k->key == keyset) {
        writepending(data, pathof(arg, mode));
    } else if (k) {
        locktag();
        storefield(*k, arg, data, mode);
        unlocktag();
    }
}
