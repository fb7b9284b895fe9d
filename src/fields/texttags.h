// texttags.h - a tag whose fields are UTF-8 texts under names (APEv2 items, Vorbis
// comments, MP4 items, ASF attributes): each field's values, kept as the shown fields take them
#pragma once

#include <stdint.h>

#include "source.h"

// The bytes of a field's values kept at most: more than a reply shows.
constexpr int itemtextmax = 512;

struct itemtext {
    int length;
    char text[itemtextmax];
};

struct texttags {
    char name[12]; // what the tags reply calls the tag
    bool found;    // the file holds such a tag, maybe with no shown field
    itemtext fields[fieldcount];
};

// Empties t and names it.
void cleartexttags(texttags &t, const char *name);

// Adds the n bytes of UTF-8 at value to field k of t: after a value the
// field has, joined by " / ", where k is a text field (title, artist,
// album, comment, album artist), else only where it has none. Empty values
// are passed over; what does not fit is cut where a character begins.
void addtextvalue(texttags &t, int k, const char *value, int n);

// A format's name of a field, its length and its first eight letters
// lowered (as fieldhead puts them) worked out once where the table of them
// is made, so that a name is compared with a key in two steps, and letter
// by letter only past its eighth.
struct fieldkey {
    const char *name;
    int length;
    uint64_t head;
    int field;
};

constexpr unsigned char lowered(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// The first eight bytes of the n at name (fewer where n is less), lowered,
// the first in the lowest byte of the number.
constexpr uint64_t fieldhead(const char *name, int n)
{
    uint64_t head = 0;
    for (int i = 0; i < n && i < 8; i++)
        head |= static_cast<uint64_t>(lowered(static_cast<unsigned char>(name[i]))) << (8 * i);
    return head;
}

constexpr fieldkey keyof(const char *name, int field)
{
    int n = 0;
    while (name[n])
        n++;
    return {name, n, fieldhead(name, n), field};
}

// The field a name of n bytes stands for among the count keys (compared
// without case), or -1.
int fieldnamed(const char *name, int n, const fieldkey *keys, int count);

// Makes s read the fields of t (which must outlast s) as UTF-8, named as t is.
void texttagssource(const texttags &t, fieldsource &s);
