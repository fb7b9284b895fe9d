// save.cpp - the save: one handle reads the tag, then writes in place or writes the file anew
#include "save.h"

#include <stdlib.h>
#include <string.h>

// The bytes moved by one read and one write of a copy.
constexpr int copychunk = 64 * 1024;

constexpr int64_t paddingmax = 64 * 1024;

int64_t newpadding(int64_t after)
{
    int64_t padding = 1024 + after / 1000;
    return padding < paddingmax ? padding : paddingmax;
}

static saveoutcome outcome(saveresult result, writeresult write = writedone,
                           v2verdict verdict = v2ok)
{
    return {result, write, verdict};
}

// A close that fails after a whole write says so.
static saveoutcome closed(rawfile f, saveoutcome done)
{
    if (rawclose(f) != 0 && done.result == savedone)
        return {savewrite, writeunclosed, v2ok};
    return done;
}

// The file with no ID3v2 tag: the block alone, as writetag writes it.
static saveoutcome blockonly(rawfile f, const taginfo &tag, bool keepalbum)
{
    blockplace place;
    writeresult r = findplace(f, &place);
    if (r == writedone) {
        tagblock block;
        placedblock(place, tag, keepalbum, block);
        r = putblock(f, place, block);
    }
    return closed(f, r == writedone ? outcome(savedone) : outcome(savewrite, r));
}

// Writes the n bytes at bytes at offset 0 of f. Returns the bytes written,
// -1 where the positioning was refused.
static int64_t writeatstart(rawfile f, const unsigned char *bytes, int64_t n)
{
    if (rawseekto(f, 0) != 0)
        return -1;
    int64_t done = 0;
    while (done < n) {
        int part = n - done < copychunk ? static_cast<int>(n - done) : copychunk;
        int put = rawwrite(f, bytes + done, part);
        if (put > 0)
            done += put;
        if (put != part)
            break;
    }
    return done;
}

// The tag written over the old one, then the block; the one written first is
// put back from old if the second fails.
static saveoutcome inplace(rawfile f, const unsigned char *old, const unsigned char *tag,
                           int64_t total, const blockplace &place, const tagblock &block)
{
    bool same = memcmp(old, tag, total) == 0;
    if (!same) {
        int64_t put = writeatstart(f, tag, total);
        if (put != total) {
            bool undone = put <= 0 || writeatstart(f, old, put) == put;
            return outcome(undone ? savewrite : saveleftpart, writerefused);
        }
    }
    writeresult r = rawseekto(f, place.pos) == place.pos ? putblock(f, place, block) : writerefused;
    if (r == writedone)
        return outcome(savedone);
    bool undone = same || writeatstart(f, old, total) == total;
    if (r == writeleftpart || !undone)
        return outcome(saveleftpart, r == writeleftpart ? r : writerefused);
    return outcome(savewrite, r);
}

// Copies the bytes of f from from to to into g through buffer.
static bool copybytes(rawfile f, rawfile g, int64_t from, int64_t to, unsigned char *buffer)
{
    if (rawseekto(f, from) != from)
        return false;
    for (int64_t at = from; at < to;) {
        int part = to - at < copychunk ? static_cast<int>(to - at) : copychunk;
        if (rawread(f, buffer, part) != part || rawwrite(g, buffer, part) != part)
            return false;
        at += part;
    }
    return true;
}

// The file written anew: the tag of made bytes and its padding (room for it
// after made in tag), the bytes of f from total up to the block, the block;
// then in the original's place. f is closed on every path.
static saveoutcome anew(rawfile f, const pathname &path, unsigned char *made, int64_t length,
                        int64_t total, const blockplace &place, const tagblock &block)
{
    int64_t size = length + newpadding(place.pos - total);
    // the tag with its padding, and the copy's buffer
    unsigned char *tag = static_cast<unsigned char *>(malloc(size + copychunk));
    rawstamp stamp;
    saveoutcome failed = outcome(savenomemory);
    rawnewfile *n = NULL;
    if (tag && rawstampof(f, &stamp) != 0)
        failed = outcome(savewrite, writeunread);
    else if (tag && !(n = rawcreatebeside(path, f)))
        failed = outcome(savenonew);
    if (!n) {
        free(tag);
        rawclose(f);
        return failed;
    }
    memcpy(tag, made, length);
    v2settotal(tag, length, size);
    unsigned char *buffer = tag + size;
    rawfile g = rawnewhandle(n);
    saveoutcome done = outcome(savedone);
    if (writeatstart(g, tag, size) != size || !copybytes(f, g, total, place.pos, buffer) ||
        rawwrite(g, &block, tagsize) != tagsize)
        done = outcome(savewrite, writerefused);
    else if (rawflush(g) != 0)
        done = outcome(saveunflushed);
    free(tag);
    rawstamp now;
    if (done.result == savedone &&
        (rawstampof(f, &now) != 0 || now.size != stamp.size || now.written != stamp.written))
        done = outcome(savechanged);
    // the original is let go only now, for the swap: Windows swaps no open file
    rawclose(f);
    if (done.result != savedone) {
        rawdiscard(n);
        return done;
    }
    rawswap swap = rawreplace(n, path);
    return outcome(swap == swapdone ? savedone : swap == swapnone ? saveunswapped : savestrayed);
}

saveoutcome savetag(const pathname &path, const taginfo &tag, bool keepalbum, v2decider decide,
                    void *context)
{
    rawfile f = rawopenwrite(path);
    if (f == rawnone)
        return outcome(savewrite, writeunopened);
    unsigned char h[v2headersize];
    int got = rawread(f, h, v2headersize);
    if (got < 0) {
        rawclose(f);
        return outcome(savewrite, writeunread);
    }
    int64_t total = 0;
    v2verdict verdict = got == v2headersize ? v2lookheader(h, &total) : v2absent;
    if (verdict == v2absent)
        return blockonly(f, tag, keepalbum);
    if (verdict != v2ok) {
        rawclose(f);
        return outcome(saverefused, writedone, verdict);
    }
    unsigned char *old = static_cast<unsigned char *>(malloc(total));
    if (!old) {
        rawclose(f);
        return outcome(savenomemory);
    }
    memcpy(old, h, v2headersize);
    if (rawread(f, old + v2headersize, static_cast<int>(total - v2headersize)) !=
        total - v2headersize) {
        free(old);
        rawclose(f);
        return outcome(saverefused, writedone, v2damaged); // the tag runs past the file
    }
    v2tag shown;
    readv2bytes(old, total, shown); // unsynchronised tags are refused: old is left as read
    v2change changes[v2fieldcount];
    for (v2change &c : changes)
        c = {v2keep, NULL, 0};
    decide(shown, changes, context);
    int64_t room = v2roomfor(total, changes);
    unsigned char *made = static_cast<unsigned char *>(malloc(room));
    int64_t length = 0;
    saveoutcome done = outcome(savenomemory);
    blockplace place;
    writeresult r = writedone;
    if (made)
        verdict = v2rebuild(old, total, changes, made, room, &length);
    if (!made) {
        rawclose(f);
    } else if (verdict != v2ok) {
        done = outcome(saverefused, writedone, verdict);
        rawclose(f);
    } else if ((r = findplace(f, &place)) != writedone) {
        done = outcome(savewrite, r);
        rawclose(f);
    } else if (place.pos < total) { // the block would lie inside the tag
        done = outcome(saverefused, writedone, v2damaged);
        rawclose(f);
    } else {
        tagblock block;
        placedblock(place, tag, keepalbum, block);
        if (length <= total) {
            v2settotal(made, length, total);
            done = closed(f, inplace(f, old, made, total, place, block));
        } else {
            done = anew(f, path, made, length, total, place, block);
        }
    }
    free(made);
    free(old);
    return done;
}
