// save.cpp - the save: one handle reads the tag, then writes in place or writes the file anew
#include "save.h"

#include "../ape/footer.h"
#include "../ape/tag.h"
#include "../ape/writer.h"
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
                        const fieldchange changes[fieldcount], unsigned char **made, int64_t room,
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
// sniffcontainer), positioned again where the read of h left it; next holds
// the nextlength bytes after its ID3v2 tag where a read took them already.
static bool anmp3(rawfile f, const unsigned char *h, int n, const unsigned char *next = nullptr,
                  int nextlength = 0)
{
    v2shape shape;
    int64_t v2end = 0;
    if (n == v2headersize && v2readheader(h, &shape))
        v2end =
            shape.tagend + (shape.major == 4 && (shape.flags & v2footerflag) ? v2headersize : 0);
    bool moved;
    containerkind kind = sniffcontainer(f, h, n, v2end, next, nextlength, &moved);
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
    // of any kind: a block at the end is no part of another format, and one
    // that set or save appended to such a file before is taken off so
    return blockoutcome(removetag(path));
}

// The tags at an MP3's end a save may change besides the block: its APEv2
// tag, whole in memory (NULL without one), and its fields.
struct endtags {
    unsigned char *ape;
    int64_t apeat, apesize;
    texttags items;
    bool nomemory;
};

// The largest APE tag a save holds in memory: its cover items too.
constexpr int64_t apesizemax = 16 * 1024 * 1024;

// Reads the APE tag that ends where the block begins (or the file ends,
// place->pos without one) and begins past the ID3v2 tag (start), into
// *end. False where the file cannot give it, or its memory cannot be had.
static bool readend(rawfile f, const blockplace &place, int64_t start, endtags *end)
{
    end->nomemory = false;
    int64_t at = place.pos;
    // the look at the end read the 32 bytes where the footer would be
    static_assert(blockbefore == apefootersize, "the footer's bytes are read with the block");
    if (at - start < apefootersize || place.beforelength < apefootersize)
        return true;
    int64_t size = apetagsize(place.before);
    if (size <= 0 || size > at - start || size > apesizemax)
        return true; // no APE tag, or one this save does not hold: left as it is
    end->ape = static_cast<unsigned char *>(malloc(size));
    if (!end->ape) {
        end->nomemory = true;
        return false;
    }
    end->apeat = at - size;
    end->apesize = size;
    if (rawseekto(f, end->apeat) != end->apeat ||
        rawread(f, end->ape, static_cast<int>(size)) != size)
        return false;
    readapetag(f, at, end->items);
    return true;
}

static bool changesany(const fieldchange changes[fieldcount])
{
    for (int k = 0; k < fieldcount; k++)
        if (changes[k].action != fieldkeep)
            return true;
    return false;
}

// The new tail of a save that changes the APE tag: the new tag, then the
// block (block NULL for none), in *bytes (*size of them); the old one, the
// APE tag and the block, in *old. Both from the heap.
static saveoutcome maketail(const endtags &end, const fieldchange changes[fieldcount],
                            const blockplace &place, const tagblock *block, unsigned char **bytes,
                            int64_t *size, unsigned char **old, int64_t *oldsize, int64_t *at)
{
    unsigned char *ape;
    int64_t n = apebuild(end.ape, end.apesize, changes, &ape);
    if (n < 0)
        return outcome(saveapedamaged);
    int64_t blocksize = place.present == tagfound ? tagsize : 0;
    *bytes = static_cast<unsigned char *>(realloc(ape, n + tagsize));
    *old = static_cast<unsigned char *>(malloc(end.apesize + blocksize));
    if (!*bytes || !*old) {
        free(*bytes ? *bytes : ape);
        free(*old);
        *bytes = *old = NULL;
        return outcome(savenomemory);
    }
    if (block)
        memcpy(*bytes + n, block, tagsize);
    *size = n + (block ? tagsize : 0);
    memcpy(*old, end.ape, end.apesize);
    memcpy(*old + end.apesize, &place.old, blocksize);
    *oldsize = end.apesize + blocksize;
    *at = end.apeat;
    return outcome(savedone);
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
    // a file with an ID3v2 tag is told from the bytes after it, which the
    // tag's read takes along
    if (got > 0 && verdict != v2ok && !anmp3(f, h, got)) {
        rawclose(f);
        return outcome(saveformat);
    }
    v2held old; // its spans are filled as they are found
    old.bytes = NULL;
    old.count = 0;
    old.nextlength = 0;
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
    else if (verdict == v2ok && !anmp3(f, h, got, old.next, old.nextlength))
        done = outcome(saveformat);
    if (done.result != savedone) {
        free(old.bytes);
        rawclose(f);
        return done;
    }
    fieldchange changes[fieldcount], apechanges[fieldcount];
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
    for (int k = 0; k < fieldcount; k++)
        changes[k] = apechanges[k] = {fieldkeep, NULL, 0};
    endtags end;
    end.ape = NULL;
    if ((r = findplace(f, &place)) != writedone)
        done = outcome(savewrite, r);
    else if (place.pos < total) // the block would lie inside the tag
        done = outcome(saverefused, writedone, v2damaged);
    else if (!readend(f, place, total, &end))
        done = outcome(end.nomemory ? savenomemory : savewrite, writeunread);
    else if (!decide(shown, changes, end.ape ? &end.items : NULL, apechanges, context))
        done = outcome(savedeclined);
    if (done.result != savedone) {
        free(end.ape);
        free(old.bytes);
        rawclose(f);
        return done;
    }
    if (old.bytes) {
        room = v2roomfor(old.length, changes);
        made = static_cast<unsigned char *>(malloc(room));
        verdict =
            made ? v2rebuild(old, changes, v2inplace, made, room, &length, spans, &moved) : v2ok;
        for (int i = 0; i < old.count; i++)
            left += old.spans[i].size;
    }
    // the tail: the APE tag where a field of it changes, and the block
    unsigned char *tailbytes = NULL, *oldtail = NULL;
    int64_t tailsize = 0, oldtailsize = 0, tailat = place.pos;
    tagblock block;
    placedblock(place, tag, keepalbum, block);
    // a block where the file has one, or has neither an ID3v2 nor an APE tag
    bool putblock = place.present == tagfound || (!old.bytes && !end.ape);
    if (old.bytes && !made)
        done = outcome(savenomemory);
    else if (verdict != v2ok && verdict != v2absent)
        done = outcome(saverefused, writedone, verdict);
    else if (end.ape && changesany(apechanges))
        done = maketail(end, apechanges, place, putblock ? &block : NULL, &tailbytes, &tailsize,
                        &oldtail, &oldtailsize, &tailat);
    if (done.result == savedone) {
        rewritetail tail = {place.pos, reinterpret_cast<const unsigned char *>(&place.old),
                            place.present == tagfound ? tagsize : 0,
                            reinterpret_cast<const unsigned char *>(&block),
                            putblock ? tagsize : 0};
        if (tailbytes)
            tail = {tailat, oldtail, static_cast<int>(oldtailsize), tailbytes,
                    static_cast<int>(tailsize)};
        // a changed APE tag is written with the file anew: in place, a kill
        // inside the write of its items, or between a write and the cut of
        // a tag that shrinks, would leave a tag that no player reads
        bool grows = tailbytes != NULL;
        // In place only where no frame of another program moves: the bytes
        // written then hold the shown frames and padding alone, and a kill
        // midway can never tear a picture. Else the file is written anew
        // with the shown frames last, so that the saves after it fit so.
        if (!old.bytes && !grows) {
            done = rewritten(rewriteput(f, tail));
        } else if (!old.bytes) {
            rewritehead none = {NULL, 0, NULL, 0};
            done = rewritten(rewriteanew(f, named, none, 0, tail));
            f = rawnone;
        } else if (length + left <= total && !moved && !grows) {
            v2settotal(made, length, total, left);
            rewritehead was = {old.bytes, old.length, old.spans, old.count};
            rewritehead now = {made, old.length, spans, old.count};
            done = rewritten(rewriteinplace(f, was, now, tail));
        } else {
            done = anew(f, named, old, changes, &made, room, spans, left, tail);
            f = rawnone;
        }
    }
    free(tailbytes);
    free(oldtail);
    free(end.ape);
    free(made);
    free(old.bytes);
    if (f != rawnone && rawclose(f) != 0 && done.result == savedone)
        done = outcome(savewrite, writeunclosed);
    return done;
}
