// savecmd.cpp - the save command: which frames change, decided from what they show
#include "savecmd.h"

#include <stdlib.h>
#include <string.h>

#include "../id3v2/save.h"
#include "failure.h"
#include "pending.h"
#include "shown.h"

// The pending tag as one save takes it, whole, and what the frames show.
struct savework {
    pendingfields fields;
    char track[fulltextmax + shownroom]; // a track with the frame's total after it
    shownfile shown;
};

static long tracknumber(const char *text, int n, int *rest)
{
    int digits, count;
    return trackof(text, n, &digits, &count, rest);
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
    const pendingfields &p = w.fields;
    showfields(&tag, NULL, textutf8, w.shown);
    for (int k = 0; k < v2fieldcount; k++) {
        if (!(p.given & givenof[k]) || (p.kept & givenof[k]))
            continue;
        const fulltext &value = p.full[k];
        if (value.length == 0) {
            changes[k] = {v2drop, NULL, 0};
            continue;
        }
        // what the field's frame shows, whole; nothing where it shows only blanks
        const shownfield &f = w.shown.fields[k];
        const char *shown = f.text;
        int n = f.from == shownframe && shownsome(f.text, f.length) ? f.length : 0;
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

static void notesavefailure(const v2saveoutcome &done)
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

void savepending(char *data, const pathname &path, const pendingfields *from)
{
    // a tag of several kilobytes: the heap, not a client thread's stack
    savework *w = static_cast<savework *>(malloc(sizeof(savework)));
    if (!w) {
        notefailure(failnomemory);
        strcpy(data, "E:FAILURE");
        return;
    }
    copypending(w->fields, from);
    const pendingfields &p = w->fields;
    if ((p.given & givenforset) != givenforset) {
        notefailure(failnotgiven, givenforset & ~p.given);
        strcpy(data, "E:ITEMS_NOT_SET");
    } else {
        v2saveoutcome done = v2savetag(path, p.tag, !(p.given & givenalbum), decide, w);
        if (done.result == savedone) {
            strcpy(data, "S:DONE");
        } else {
            notesavefailure(done);
            strcpy(data, "E:FAILURE");
        }
    }
    free(w);
}
