// savecmd.cpp - the save command: which frames change, decided from what they show
#include "savecmd.h"

#include <stdlib.h>
#include <string.h>

#include "../files/save.h"
#include "../id3v2/frametext.h"
#include "../id3v2/source.h"
#include "failure.h"
#include "pending.h"
#include "shown.h"

// The pending tag as one save takes it, whole, and what the frames show.
struct savework {
    pendingfields fields;
    failure declined;                        // why decide declined the save
    fulltext year;                           // the year in the form the tag's version holds
    char totals[2][fulltextmax + shownroom]; // the track and the disc, the frame's total after each
    bool hasape;                             // the file has an APE tag
    char apetexts[fieldcount][fulltextmax + itemtextmax]; // each APE item's new text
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
    if (k == fieldyear)
        return value.length == 4 && n > 4 && shown[4] == '-' && memcmp(shown, value.text, 4) == 0;
    // a number alone asks for that number, whatever total the frame has
    int rest;
    return numberfield(k) && !memchr(value.text, '/', value.length) &&
           tracknumber(shown, n, &rest) == tracknumber(value.text, value.length, &rest);
}

// True if field k was given by a field command, and so is to be written.
static bool changing(const pendingfields &p, int k)
{
    return (p.given & givenof[k]) && !(p.kept & givenof[k]);
}

// Declines a save that would reply S:DONE while players go on showing
// something else: a genre of no code where no ID3v2 tag can hold its text
// (the block would get "no genre") nor an APE tag, a year no frame holds as one where the
// file has an ID3v2 tag. The year to write is put in w.year.
static bool holdable(const v2tag &tag, savework &w)
{
    const pendingfields &p = w.fields;
    const fulltext &genre = p.full[fieldgenre];
    if (!tag.major && !w.hasape && changing(p, fieldgenre) && p.tag.genre == nogenre &&
        genre.length > 0) {
        w.declined = failnogenre;
        return false;
    }
    const fulltext &year = p.full[fieldyear];
    w.year.length = year.length;
    memcpy(w.year.text, year.text, year.length);
    if (!tag.major || !changing(p, fieldyear) || year.length == 0)
        return true;
    w.year.length = v2yearform(year.text, year.length, tag.major);
    if (w.year.length == 0) {
        w.declined = failbadyear;
        return false;
    }
    return true;
}

// The changes of the file's APE tag: each field given, as it was given
// (a track or a disc keeps the item's total), where the item does not hold
// it already.
static void decideape(const texttags &ape, fieldchange changes[fieldcount], savework &w)
{
    const pendingfields &p = w.fields;
    for (int k = 0; k < fieldcount; k++) {
        if (!changing(p, k))
            continue;
        const fulltext &value = p.full[k];
        const itemtext &item = ape.fields[k];
        if (value.length == 0) {
            if (item.length > 0)
                changes[k] = {fielddrop, NULL, 0};
            continue;
        }
        int rest = item.length;
        if (numberfield(k) && !memchr(value.text, '/', value.length))
            tracknumber(item.text, item.length, &rest);
        char *text = w.apetexts[k];
        memcpy(text, value.text, value.length);
        memcpy(text + value.length, item.text + rest, item.length - rest);
        int n = value.length + item.length - rest;
        if (n == item.length && memcmp(text, item.text, n) == 0)
            continue;
        changes[k] = {fieldput, text, n};
    }
}

static bool decide(const v2tag &tag, fieldchange changes[fieldcount], const texttags *ape,
                   fieldchange apechanges[fieldcount], void *context)
{
    savework &w = *static_cast<savework *>(context);
    const pendingfields &p = w.fields;
    w.hasape = ape != NULL;
    if (!holdable(tag, w))
        return false;
    if (ape)
        decideape(*ape, apechanges, w);
    if (!tag.major)
        return true; // the block alone: no frame changes
    fieldsource frames;
    v2sourceof(tag, frames);
    showfields(&frames, 1, textutf8, w.shown);
    for (int k = 0; k < fieldcount; k++) {
        if (!changing(p, k))
            continue;
        const fulltext &value = k == fieldyear ? w.year : p.full[k];
        if (value.length == 0) {
            changes[k] = {fielddrop, NULL, 0};
            continue;
        }
        // what the field's frame shows, whole; nothing where it shows only blanks
        const shownfield &f = w.shown.fields[k];
        const char *shown = f.text;
        int n = f.from != shownnone && shownsome(f.text, f.length) ? f.length : 0;
        if (n > 0 && showsvalue(k, shown, n, value))
            continue;
        changes[k] = {fieldput, value.text, value.length};
        // a new track or disc without a total keeps the frame's: "/12" after it
        int rest = n;
        if (numberfield(k) && n > 0 && !memchr(value.text, '/', value.length))
            tracknumber(shown, n, &rest);
        if (rest < n) {
            char *total = w.totals[k == fieldtrack ? 0 : 1];
            memcpy(total, value.text, value.length);
            memcpy(total + value.length, shown + rest, n - rest);
            changes[k] = {fieldput, total, value.length + n - rest};
        }
    }
    return true;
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

static void notesavefailure(const saveoutcome &done, failure declined)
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
    case savedeclined:
        notefailure(declined);
        break;
    case savereplaced:
        notefailure(failreplaced);
        break;
    case savelinked:
        notefailure(faillinked);
        break;
    case saveformat:
        notefailure(failformat);
        break;
    case saveapedamaged:
        notefailure(failapedamaged);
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
        saveoutcome done = savetags(path, p.tag, !(p.given & givenalbum), decide, w);
        if (done.result == savedone) {
            strcpy(data, "S:DONE");
        } else {
            notesavefailure(done, w->declined);
            strcpy(data, "E:FAILURE");
        }
    }
    free(w);
}
