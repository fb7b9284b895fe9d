// fields.h - the fields a player shows, whatever format holds them: the list every
// format's reader and writer, the pending tag and the replies count by
#pragma once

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
