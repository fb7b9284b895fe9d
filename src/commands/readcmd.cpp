// readcmd.cpp - the read command
#include "readcmd.h"

#include <string.h>

#include "../fields/fields.h"
#include "../tag/reader.h"
#include "../tag/taginfo.h"
#include "failure.h"

// Copies the n bytes of text to out; returns the end.
static char *put(char *out, const char *text, size_t n)
{
    memcpy(out, text, n);
    return out + n;
}

// Copies text to out with the byte 0x01 as a space, as a separator inside a
// field would give the reply an eighth field; returns the end and sets in
// *seen the bytes 0x80 (a byte of 0x80 or more was among them) and 0x01 (a
// separator was).
static char *putshown(char *out, const char *text, unsigned char *seen)
{
    // bytes 0x02 to 0x7F, nearly every field's, in a loop of one test each
    for (; static_cast<unsigned char>(*text) - 2u < 0x7Eu; text++)
        *out++ = *text;
    unsigned char high = 0, separator = 0;
    for (; *text; text++) {
        unsigned char c = static_cast<unsigned char>(*text);
        high |= c;
        if (c == fieldseparator) {
            separator = 1;
            c = ' ';
        }
        *out++ = static_cast<char>(c);
    }
    *seen = (high & 0x80) | separator;
    return out;
}

// Puts a text field as the client reads it, then the separator. "NULL"
// stands in for an empty field: a script's $gettok drops empty tokens,
// which would shift every later position.
static char *putfield(char *out, const char *field, textmode mode)
{
    if (field[0] == 0)
        return put(out, "NULL\x01", 5);
    unsigned char seen;
    char *end = putshown(out, field, &seen);
    // Plain ASCII reads the same either way: only the rest needs the text
    // rules. A conversion goes straight over the copy; its ASCII bytes are
    // the field's, separators too.
    if ((seen & 0x80) && mode == textutf8 && showtext(field, out, mode) != field) {
        end = out + strlen(out);
        if (seen & 0x01)
            for (char *at = out; at < end; at++)
                *at = *at == fieldseparator ? ' ' : *at;
    }
    *end++ = fieldseparator;
    return end;
}

char *putcount(char *out, int64_t n)
{
    return out + putdecimal(out, static_cast<uint64_t>(n));
}

char *puttrack(char *out, unsigned char track)
{
    if (track == 0)
        return put(out, "NULL\x01", 5);
    if (track >= 100)
        *out++ = static_cast<char>('0' + track / 100);
    if (track >= 10)
        *out++ = static_cast<char>('0' + track / 10 % 10);
    *out++ = static_cast<char>('0' + track % 10);
    *out++ = fieldseparator;
    return out;
}

char *putgenre(char *out, unsigned char genre)
{
    // code 0 would be "Blues", but 0 is what an unset genre holds
    for (const char *name = genrename(genre == 0 ? unknowngenre : genre); *name;)
        *out++ = *name++;
    *out++ = fieldseparator;
    return out;
}

void replytag(const taginfo &tag, char *data, textmode mode)
{
    char *out = putfield(data, tag.title, mode);
    out = putfield(out, tag.artist, mode);
    out = putfield(out, tag.album, mode);
    out = putgenre(out, tag.genre);
    out = puttrack(out, tag.track);
    out = putfield(out, tag.year, mode);
    out = putfield(out, tag.comment, mode);
    out[-1] = 0; // the comment's separator becomes the reply's end
}

void readcommand(char *data, textmode mode)
{
    notefailure(failnone); // a success leaves no failure for why to tell
    taginfo tag;
    tagstatus status = readtag(pathof(data, mode), tag);
    if (status != tagfound) {
        notereadfailure(status);
        strcpy(data, "E:NO_TAG");
        return;
    }
    // the path in data has been used; the reply goes over it, field by field
    replytag(tag, data, mode);
}

static_assert(readreplymax(textcodepage) == 155 && readreplymax(textutf8) == 401,
              "the reply's bounds as the guide states them");
