// save.cpp - the save: one handle reads the tag, then writes in place or writes the file anew
#include "save.h"

#include "filetags.h"

#include <stdlib.h>
#include <string.h>

constexpr int64_t paddingmax = 64 * 1024;

// The padding a tag written anew gets: 1 KiB, and a thousandth of the bytes
// after the tag, up to 64 KiB, so that the next few changes fit in place.
static int64_t newpadding(int64_t after)
{
    int64_t padding = 1024 + after / 1000;
    return padding < paddingmax ? padding : paddingmax;
}

static saveoutcome outcome(saveresult result, writeresult write = writedone,
                           v2verdict verdict = v2ok)
{
    return {result, write, verdict};
}

static saveoutcome rewritten(rewriteresult r)
{
    switch (r) {
    case rewritedone:
        return outcome(savedone);
    case rewriteleftpart:
        return outcome(saveleftpart, writeleftpart);
    case rewriteunread:
        return outcome(savewrite, writeunread);
    case rewritenomemory:
        return outcome(savenomemory);
    case rewritenonew:
        return outcome(savenonew);
    case rewriteunflushed:
        return outcome(saveunflushed);
    case rewritechanged:
        return outcome(savechanged);
    case rewriteunswapped:
        return outcome(saveunswapped);
    case rewritereplaced:
        return outcome(savereplaced);
    case rewritelinked:
        return outcome(savelinked);
    default:
        return outcome(savewrite, writerefused);
    }
}

// The tag old written anew into f's new file, the shown frames after the
// others (made in *made, room bytes, taken larger for the padding where
// needed), with its padding. f is closed on every path.
static saveoutcome anew(rawfile f, const pathname &path, const v2held &old,
                        const v2change changes[fieldcount], unsigned char **made, int64_t room,
                        rewritespan *spans, int64_t left, const rewritetail &tail)
{
    int64_t length;
    bool moved;
    if (v2rebuild(old, changes, v2ownedlast, *made, room, &length, spans, &moved) != v2ok) {
        rawclose(f); // the walk that read it in place reads it so too
        return outcome(saverefused, writedone, v2damaged);
    }
    int64_t total = length + left + newpadding(tail.pos - old.total);
    if (total - left > room) {
        unsigned char *more = static_cast<unsigned char *>(realloc(*made, total - left));
        if (!more) {
            rawclose(f);
            return outcome(savenomemory);
        }
        *made = more;
    }
    v2settotal(*made, length, total, left);
    rewritehead head = {*made, total - left, spans, old.count};
    return rewritten(rewriteanew(f, path, head, old.total, tail));
}

static saveoutcome blockoutcome(writeresult w)
{
    return w == writedone ? outcome(savedone) : outcome(savewrite, w);
}

// True if the file f, whose first n bytes h holds, is an MP3 (see
// sniffcontainer), positioned again where the read of h left it.
static bool anmp3(rawfile f, const unsigned char *h, int n)
{
    v2shape shape;
    int64_t v2end = 0;
    if (n == v2headersize && v2readheader(h, &shape))
        v2end =
            shape.tagend + (shape.major == 4 && (shape.flags & v2footerflag) ? v2headersize : 0);
    bool moved;
    containerkind kind = sniffcontainer(f, h, n, v2end, nullptr, 0, &moved);
    return kind == containermp3 && (!moved || rawseekto(f, n) == n);
}

// Opens the file for an ID3v1 write as writetag does, where it is an MP3.
static saveoutcome openmp3(const pathname &path, rawfile *f)
{
    *f = rawopenwrite(path);
    if (*f == rawnone)
        return outcome(savewrite, writeunopened);
    unsigned char h[v2headersize];
    int got = rawread(*f, h, v2headersize);
    if (got < 0) {
        rawclose(*f);
        return outcome(savewrite, writeunread);
    }
    if (got > 0 && !anmp3(*f, h, got)) {
        rawclose(*f);
        return outcome(saveformat);
    }
    return outcome(savedone);
}

saveoutcome saveblock(const pathname &path, const taginfo &tag, bool keepalbum)
{
    rawfile f;
    saveoutcome opened = openmp3(path, &f);
    if (opened.result != savedone)
        return opened;
    return blockoutcome(writeopentag(f, tag, keepalbum));
}

saveoutcome removeblock(const pathname &path)
{
    rawfile f;
    saveoutcome opened = openmp3(path, &f);
    if (opened.result != savedone)
        return opened;
    return blockoutcome(removeopentag(f));
}

saveoutcome savetags(const pathname &path, const taginfo &tag, bool keepalbum, savedecider decide,
                     void *context)
{
    pathcoding coding;
    rawfile f = rawopenwrite(path, &coding);
    if (f == rawnone)
        return outcome(savewrite, writeunopened);
    // the new file and the swap take the name the open found
    pathname named = {path.bytes, path.length, coding};
    unsigned char h[v2headersize];
    int got = rawread(f, h, v2headersize);
    int64_t total = 0;
    v2verdict verdict = got == v2headersize ? v2lookheader(h, &total) : v2absent;
    if (got > 0 && !anmp3(f, h, got)) {
        rawclose(f);
        return outcome(saveformat);
    }
    v2held old; // its spans are filled as they are found
    old.bytes = NULL;
    old.count = 0;
    unsigned char *made = NULL;
    saveoutcome done = outcome(savedone);
    int held = 1;
    if (got < 0)
        done = outcome(savewrite, writeunread);
    else if (verdict != v2ok && verdict != v2absent)
        done = outcome(saverefused, writedone, verdict);
    else if (verdict == v2ok && (held = v2readheld(f, h, total, &old)) < 0)
        done = outcome(savenomemory);
    else if (held == 0)
        done = outcome(saverefused, writedone, v2damaged); // the tag runs past the file
    if (done.result != savedone) {
        free(old.bytes);
        rawclose(f);
        return done;
    }
    v2change changes[fieldcount];
    rewritespan spans[rewritespanmax];
    blockplace place;
    writeresult r = writedone;
    int64_t room = 0, length = 0, left = 0;
    bool moved = false;
    v2tag shown;
    shown.major = 0;
    for (v2text &t : shown.fields)
        t.length = 0;
    // the frames left in the file are no shown ones; unsynchronised tags
    // are refused, so the bytes are read as they are
    if (old.bytes)
        readv2bytes(old.bytes, old.length, shown);
    for (v2change &c : changes)
        c = {v2keep, NULL, 0};
    if (!decide(shown, changes, context)) {
        free(old.bytes);
        rawclose(f);
        return outcome(savedeclined);
    }
    if (old.bytes) {
        room = v2roomfor(old.length, changes);
        made = static_cast<unsigned char *>(malloc(room));
        verdict =
            made ? v2rebuild(old, changes, v2inplace, made, room, &length, spans, &moved) : v2ok;
        for (int i = 0; i < old.count; i++)
            left += old.spans[i].size;
    }
    if (old.bytes && !made)
        done = outcome(savenomemory);
    else if (verdict != v2ok && verdict != v2absent)
        done = outcome(saverefused, writedone, verdict);
    else if ((r = findplace(f, &place)) != writedone)
        done = outcome(savewrite, r);
    else if (place.pos < total) // the block would lie inside the tag
        done = outcome(saverefused, writedone, v2damaged);
    if (done.result == savedone) {
        tagblock block;
        placedblock(place, tag, keepalbum, block);
        // a block where the file has one, or has no ID3v2 tag; else none
        bool putblock = place.present == tagfound || !old.bytes;
        rewritetail tail = {place.pos, reinterpret_cast<const unsigned char *>(&place.old),
                            place.present == tagfound ? tagsize : 0,
                            reinterpret_cast<const unsigned char *>(&block),
                            putblock ? tagsize : 0};
        // In place only where no frame of another program moves: the bytes
        // written then hold the shown frames and padding alone, and a kill
        // midway can never tear a picture. Else the file is written anew
        // with the shown frames last, so that the saves after it fit so.
        if (!old.bytes) {
            done = rewritten(rewriteput(f, tail));
        } else if (length + left <= total && !moved) {
            v2settotal(made, length, total, left);
            rewritehead was = {old.bytes, old.length, old.spans, old.count};
            rewritehead now = {made, old.length, spans, old.count};
            done = rewritten(rewriteinplace(f, was, now, tail));
        } else {
            done = anew(f, named, old, changes, &made, room, spans, left, tail);
            f = rawnone;
        }
    }
    free(made);
    free(old.bytes);
    if (f != rawnone && rawclose(f) != 0 && done.result == savedone)
        done = outcome(savewrite, writeunclosed);
    return done;
}
