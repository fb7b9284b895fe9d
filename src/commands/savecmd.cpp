// savecmd.cpp - the save command: which frames change, decided from what they show
#include "savecmd.h"

#include <stdlib.h>
#include <string.h>

#include "../id3v2/save.h"
#include "../platform/taglock.h"
#include "failure.h"
#include "setcmd.h"
#include "tagscmd.h"

// The pending tag as one save takes it, whole, under the lock.
struct savework {
    taginfo tag;
    unsigned given;
    unsigned kept;
    fulltext full[v2fieldcount];
    char track[fulltextmax + 16]; // a track with the frame's total after it
};

// The given mark of each field of the ID3v2 tag, in the order of v2field.
static const unsigned givenof[v2fieldcount] = {giventitle, givenartist, givenalbum,  givengenre,
                                               giventrack, givenyear,   givencomment};

// The number a track's text begins with, and where its total begins (at
// its '/', or its end).
static long tracknumber(const char *text, int n, int *rest)
{
    long number = 0;
    int at = 0;
    while (at < n && text[at] == ' ')
        at++;
    while (at < n && text[at] >= '0' && text[at] <= '9' && number < 100000)
        number = number * 10 + (text[at++] - '0');
    while (at < n && text[at] != '/')
        at++;
    *rest = at;
    return number;
}

// True if the frame's text shown is what value asks for already.
static bool showsvalue(int k, const char *shown, int n, const fulltext &value)
{
    if (n == value.length && memcmp(shown, value.text, n) == 0)
        return true;
    // a time stamp of that year: "1959-08-17" for 1959
    if (k == v2year)
        return value.length == 4 && n > 4 && shown[4] == '-' && memcmp(shown, value.text, 4) == 0;
    int rest;
    return k == v2track &&
           tracknumber(shown, n, &rest) == tracknumber(value.text, value.length, &rest);
}

static void decide(const v2tag &tag, v2change changes[v2fieldcount], void *context)
{
    savework &w = *static_cast<savework *>(context);
    for (int k = 0; k < v2fieldcount; k++) {
        if (!(w.given & givenof[k]) || (w.kept & givenof[k]))
            continue;
        const fulltext &value = w.full[k];
        if (value.length == 0) {
            changes[k] = {v2drop, NULL, 0};
            continue;
        }
        char shown[fulltextmax];
        int n = v2fieldtext(tag, k, shown, sizeof shown);
        if (n > 0 && showsvalue(k, shown, n, value))
            continue;
        changes[k] = {v2put, value.text, value.length};
        // TYER holds a year alone: of a time stamp, its first four digits
        if (k == v2year && tag.major == 3 && value.length > 4 && value.text[4] == '-')
            changes[k].length = 4;
        // a new track keeps the frame's total: "/12" after it
        int rest = n;
        if (k == v2track && n > 0)
            tracknumber(shown, n, &rest);
        if (rest < n) {
            memcpy(w.track, value.text, value.length);
            memcpy(w.track + value.length, shown + rest, n - rest);
            changes[k] = {v2put, w.track, value.length + n - rest};
        }
    }
}

static failure refusal(v2verdict verdict)
{
    switch (verdict) {
    case v2oldformat:
        return failv2old;
    case v2unsynced:
        return failv2unsynced;
    case v2packed:
        return failv2packed;
    case v2footer:
        return failv2footer;
    case v2checksum:
        return failv2checksum;
    case v2damaged:
        return failv2damaged;
    case v2toolarge:
        return failv2large;
    default:
        return failv2unknown;
    }
}

static void notesavefailure(const saveoutcome &done)
{
    switch (done.result) {
    case savewrite:
        notewritefailure(done.write, false);
        break;
    case saverefused:
        notefailure(refusal(done.verdict));
        break;
    case savenomemory:
        notefailure(failnomemory);
        break;
    case savenonew:
        notefailure(failnonew);
        break;
    case saveunflushed:
        notefailure(failunflushed);
        break;
    case savechanged:
        notefailure(failchanged);
        break;
    case saveunswapped:
        notefailure(failunswapped);
        break;
    default:
        notefailure(failleftpart);
        break;
    }
}

void savepending(char *data, const pathname &path)
{
    // a tag of several kilobytes: the heap, not a client thread's stack
    savework *w = static_cast<savework *>(malloc(sizeof(savework)));
    if (!w) {
        notefailure(failnomemory);
        strcpy(data, "E:FAILURE");
        return;
    }
    locktag();
    w->tag = pendingtag;
    w->given = pendinggiven;
    w->kept = pendingkept;
    // each value's bytes alone: the fields hold 14 KB, a title a few dozen
    for (int k = 0; k < v2fieldcount; k++) {
        w->full[k].length = pendingfull[k].length;
        memcpy(w->full[k].text, pendingfull[k].text, pendingfull[k].length);
    }
    unlocktag();
    if ((w->given & givenforset) != givenforset) {
        notefailure(failnotgiven, givenforset & ~w->given);
        strcpy(data, "E:ITEMS_NOT_SET");
    } else {
        saveoutcome done = savetag(path, w->tag, !(w->given & givenalbum), decide, w);
        if (done.result == savedone) {
            strcpy(data, "S:DONE");
        } else {
            notesavefailure(done);
            strcpy(data, "E:FAILURE");
        }
    }
    free(w);
}
