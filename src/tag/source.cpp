// source.cpp - an ID3v1 block's fields as shown fields
#include "source.h"

#include <string.h>

// Copies the text without its zero byte and returns the bytes copied: a title of 30 with room for
// 10 gives 10, an empty one 0.
static int putbytes(const char *field, char *out, int room, textform *form)
{
    int n = static_cast<int>(strlen(field));
    n = n < room ? n : room;
    memcpy(out, field, n);
    *form = formcodepage;
    return n;
}

static int blockfieldtext(const void *tag, int k, char *out, int room, textform *form)
{
    // The cast holds only because blocksourceof sets the tag pointer and this function together.
    const taginfo &t = *static_cast<const taginfo *>(tag);
    switch (k) {
    case fieldtitle:
        return putbytes(t.title, out, room, form);
    case fieldartist:
        return putbytes(t.artist, out, room, form);
    case fieldalbum:
        return putbytes(t.album, out, room, form);
    case fieldyear:
        return putbytes(t.year, out, room, form);
    case fieldcomment:
        return putbytes(t.comment, out, room, form);
    case fieldgenre: {
        // putbytes has just set formcodepage, so this must come after it.
        int n = putbytes(genrename(t.genre), out, room, form);
        *form = formutf8;
        return n;
    }
    case fieldtrack: {
        // A track byte reaches 255, three digits at most; on a return of 0 here form stays unset.
        if (t.track == 0 || room < 4)
            return 0;
        *form = formutf8;
        return putdecimal(out, t.track);
    }
    default:
        return 0; // the block has no room for the others
    }
}

void blocksourceof(const taginfo &tag, fieldsource &s)
{
    strcpy(s.name, "ID3v1");
    s.tag = &tag;
    s.text = blockfieldtext;
}
