// fields.h - the fields a player shows, whatever format holds them: the list every
// format's reader and writer, the pending tag and the replies count by
#pragma once

#include <stdint.h>

// In the order of the tags reply: the seven fields every tag holds, then
// the two that ID3v1 has no room for and so come after them.
enum tagfield {
    fieldtitle,
    fieldartist,
    fieldalbum,
    fieldgenre,
    fieldtrack,
    fieldyear,
    fieldcomment,
    fieldalbumartist,
    fielddisc,
    fieldcount
};

// The fields of the read reply and of the ID3v1 block, the first of the list.
constexpr int classicfieldcount = fieldcomment + 1;

// True for the fields whose value is a number and maybe a total ("3/12").
constexpr bool numberfield(int k)
{
    return k == fieldtrack || k == fielddisc;
}

// Puts the decimal digits of n at out (20 at most, no end), as a number
// field's text is read from a format that stores it as a number. Returns
// their count.
inline int putdecimal(char *out, uint64_t n)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n);
    for (int i = 0; i < count; i++)
        out[i] = digits[count - 1 - i];
    return count;
}
