// source.cpp - an ID3v2 tag's frames as shown fields
#include "source.h"

#include <string.h>

#include "frametext.h"

// Only v2.4 frames hold several values, and only the text fields show them all.
static bool showsall(int k, int major)
{
    return major == 4 && (k == fieldtitle || k == fieldartist || k == fieldalbum ||
                          k == fieldcomment || k == fieldalbumartist);
}

// Returns the bytes put in out without a terminating zero counted; a field with no text gives 0
// and leaves *form unset.
static int v2fieldtext(const void *tag, int k, char *out, int room, textform *form)
{
    const v2tag &t = *static_cast<const v2tag *>(tag);
    const v2text &frame = t.fields[k];
    if (frame.length == 0)
        return 0;
    bool ascii;
    int n = v2textof(frame, showsall(k, t.major), out, room, &ascii);
    *form = ascii ? formascii : frame.encoding == 0 ? formcodepage : formutf8;
    if (k != fieldgenre)
        return n;
    int skip;
    const char *name = v2genreoftext(reinterpret_cast<unsigned char *>(out), n, &skip);
    if (name) {
        n = static_cast<int>(strlen(name));
        memcpy(out, name, n);
        *form = formutf8;
        return n;
    }
    // No name was found: the text after the first skip bytes moves to the front. With n 7 and skip
    // 3, bytes 3 to 6 go to 0 to 3, an overlap that memcpy may not copy.
    memmove(out, out + skip, n - skip);
    return n - skip;
}

void v2sourceof(const v2tag &tag, fieldsource &s)
{
    memcpy(s.name, "ID3v2.", 6);
    // One digit is enough, as major is 2 to 4 where a tag was read.
    s.name[6] = static_cast<char>('0' + tag.major);
    s.name[7] = 0;
    // The pointer and the function go together: v2fieldtext casts tag back to a v2tag.
    s.tag = &tag;
    s.text = v2fieldtext;
}
