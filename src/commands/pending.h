// pending.h - the pending tag: the fields the field commands gave, kept for the next
// write, one set for the module under one lock
#pragma once

#include "../id3v2/reader.h"
#include "../tag/taginfo.h"

// The tag being assembled, and which of its fields were given, as marks of
// givenfield. All zero when the module is loaded; each field command
// replaces one field, and "clear" and "load" replace them all. Every
// command takes or changes them whole under lockpending, whatever thread
// calls. They are one per module, so two scripts that fill fields at the
// same time still mix their fields.
extern taginfo pendingtag;
extern unsigned pendinggiven;

// Each field's whole value for the ID3v2 tag, by v2field, as UTF-8: the
// text a field command was sent (not cut to the block's width), the track
// as a number, the genre's name or text; length 0 for a field emptied with
// "NULL" (and a genre code without a name). Kept with the pending tag.
constexpr int fulltextmax = 2048;
struct fulltext {
    int length;
    char text[fulltextmax];
};
extern fulltext pendingfull[v2fieldcount];

// The given marks of the fields whose ID3v2 frames "save" leaves as they
// are: every field after a load, until a field command gives it anew.
extern unsigned pendingkept;

enum givenfield {
    giventitle = 1,
    givenartist = 2,
    givenalbum = 4,
    givenyear = 8,
    givencomment = 16,
    giventrack = 32,
    givengenre = 64
};
// What "set" needs; the album is optional.
constexpr unsigned givenforset =
    giventitle | givenartist | givenyear | givencomment | giventrack | givengenre;
constexpr unsigned givenall = givenforset | givenalbum;

// The given mark of each field of the ID3v2 tag, in the order of v2field.
constexpr unsigned givenof[v2fieldcount] = {giventitle, givenartist, givenalbum,  givengenre,
                                            giventrack, givenyear,   givencomment};

// A command that changes the pending tag holds this lock while it does.
void lockpending();
void unlockpending();

// The pending tag as one command takes it, whole, under the lock: the tag
// and its marks, and where full is not NULL each field's whole value (its
// bytes alone: the fields hold 14 KB, a title a few dozen).
void copypending(taginfo &tag, unsigned &given, unsigned &kept, fulltext *full);
