// texttags.cpp - texts under names, as fields
#include "texttags.h"

#include <string.h>

// Gathers a tag's values into one fixed UTF-8 buffer per field and hands them out through a
// fieldsource. cleartexttags has to run first, since addtextvalue appends by the lengths it finds.
// fieldnamed turns a format's own name into the field index that addtextvalue takes, and
// texttagssource lends the texts without copying them.
void cleartexttags(texttags &t, const char *name)
{
    strncpy(t.name, name, sizeof t.name - 1);
    t.name[sizeof t.name - 1] = 0;
    t.found = false;
    for (itemtext &f : t.fields)
        f.length = 0;
}

static bool joins(int k)
{
    return k == fieldtitle || k == fieldartist || k == fieldalbum || k == fieldcomment ||
           k == fieldalbumartist;
}

void addtextvalue(texttags &t, int k, const char *value, int n)
{
    if (k < 0 || k >= fieldcount || n <= 0)
        return;
    itemtext &f = t.fields[k];
    if (f.length > 0) {
        // With 508 bytes held, the separator still leaves one byte for the value; from 509 on the
        // new value is dropped whole.
        if (!joins(k) || f.length + valuejoinsize >= itemtextmax)
            return;
        memcpy(f.text + f.length, valuejoin, valuejoinsize);
        f.length += valuejoinsize;
    }
    int room = itemtextmax - f.length;
    if (n > room) {
        // a cut where a character begins, never inside one
        n = room;
        // value[n] is the first byte left out: with room 5, "abcd" and a two-byte letter cut back
        // to 4.
        while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80)
            n--;
    }
    memcpy(f.text + f.length, value, n);
    f.length += n;
}

int fieldnamed(const char *name, int n, const fieldkey *keys, int count)
{
    if (n <= 0)
        return -1;
    uint64_t head = fieldhead(name, n);
    for (int i = 0; i < count; i++) {
        const fieldkey &key = keys[i];
        if (key.length != n || key.head != head)
            continue;
        // Equal heads have settled the first eight letters, so a shorter name matches at once.
        int j = 8;
        while (j < n && lowered(static_cast<unsigned char>(name[j])) ==
                            lowered(static_cast<unsigned char>(key.name[j])))
            j++;
        if (j >= n)
            return key.field;
    }
    return -1;
}

static int itemfieldtext(const void *tag, int k, char *out, int room, textform *form)
{
    const itemtext &f = static_cast<const texttags *>(tag)->fields[k];
    int n = f.length < room ? f.length : room;
    memcpy(out, f.text, n);
    *form = formutf8;
    return n;
}

void texttagssource(const texttags &t, fieldsource &s)
{
    memcpy(s.name, t.name, sizeof s.name);
    s.tag = &t;
    s.text = itemfieldtext;
}
