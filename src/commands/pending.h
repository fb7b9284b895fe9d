// pending.h - the pending tag: the fields the field commands gave, kept for the next
// write, one set for the module under one lock
#pragma once

#include "../fields/fields.h"
#include "../tag/taginfo.h"

// Each field's whole value for the ID3v2 tag, by tagfield, as UTF-8: the
// text a field command was sent (not cut to the block's width), the track
// as a number, the genre's name or text; length 0 for a field emptied with
// "NULL" (and a genre code without a name).
constexpr int fulltextmax = 2048;
struct fulltext {
    int length;
    char text[fulltextmax];
};

// A tag being assembled: the block's fields, which of them were given (as
// marks of givenfield), which of them "save" leaves as the ID3v2 frames
// have them (every field after a load, until a field command gives it
// anew), and each field's whole value.
struct pendingfields {
    taginfo tag;
    unsigned given;
    unsigned kept;
    fulltext full[fieldcount];
};

// The module's own, which mp3set fills: all zero when the module is loaded;
// each field command replaces one field, and "clear" and "load" replace
// them all. Every command takes or changes it whole under lockpending,
// whatever thread calls. It is one per module, so two scripts that fill
// fields at the same time mix their fields (mp3edit keeps its own for one
// call: see editcmd.h).
extern pendingfields modulepending;

// Its parts by the names the set command gives them.
extern taginfo &pendingtag;
extern unsigned &pendinggiven;
extern unsigned &pendingkept;

enum givenfield {
    giventitle = 1,
    givenartist = 2,
    givenalbum = 4,
    givenyear = 8,
    givencomment = 16,
    giventrack = 32,
    givengenre = 64,
    givenalbumartist = 128, // the ID3v2 tag's alone: the block has no room
    givendisc = 256
};
// What "set" needs; the album is optional.
constexpr unsigned givenforset =
    giventitle | givenartist | givenyear | givencomment | giventrack | givengenre;
constexpr unsigned givenall = givenforset | givenalbum | givenalbumartist | givendisc;

// The given mark of each field of the ID3v2 tag, in the order of tagfield.
constexpr unsigned givenof[fieldcount] = {giventitle,   givenartist,      givenalbum,
                                          givengenre,   giventrack,       givenyear,
                                          givencomment, givenalbumartist, givendisc};

// A command that changes the pending tag holds this lock while it does.
void lockpending();
void unlockpending();

// Copies the fields of from into to, whole: the module's under the lock
// (from NULL), else as they are; each whole value's bytes alone (the fields
// hold 14 KB, a title a few dozen).
void copypending(pendingfields &to, const pendingfields *from);
