// readcmd.cpp - the read command
#include "readcmd.h"

#include <stdio.h>
#include <string.h>

#include "../tag/reader.h"
#include "../tag/taginfo.h"

// "NULL" stands in for an empty field: a script's $gettok drops empty
// tokens, which would shift every later position.
static void nullifempty(char *field)
{
    if (field[0] == 0)
        strcpy(field, "NULL");
}

void readcommand(char *data, textmode mode)
{
    taginfo tag;
    if (readtag(data, pathcodingof(data, mode), tag) != tagfound) {
        strcpy(data, "E:NO_TAG");
        return;
    }
    nullifempty(tag.title);
    nullifempty(tag.artist);
    nullifempty(tag.album);
    // code 0 would be "Blues", but 0 is what an unset genre holds
    if (tag.genre == 0)
        tag.genre = unknowngenre;
    char track[5];
    if (tag.track == 0)
        strcpy(track, "NULL");
    else
        sprintf(track, "%d", tag.track);
    nullifempty(tag.year);
    nullifempty(tag.comment);
    char title[showsize(titlewidth)], artist[showsize(artistwidth)], album[showsize(albumwidth)];
    char year[showsize(yearwidth)], comment[showsize(commentwidth)];
    sprintf(data, "%s%c%s%c%s%c%s%c%s%c%s%c%s", showtext(tag.title, title, mode), fieldseparator,
            showtext(tag.artist, artist, mode), fieldseparator, showtext(tag.album, album, mode),
            fieldseparator, genrename(tag.genre), fieldseparator, track, fieldseparator,
            showtext(tag.year, year, mode), fieldseparator, showtext(tag.comment, comment, mode));
}
