// rewrite.cpp - a save's bytes moved in place or through a new file, with undo and swap
#include "rewrite.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

// Eight bytes at p, as they lie in memory.
static uint64_t word(const unsigned char *p)
{
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// The first index where a and b (n bytes) differ, n where they do not: a
// block at a time, then a word, so that a tag of hundreds of kilobytes costs
// what memcmp costs.
static int64_t firstdiff(const unsigned char *a, const unsigned char *b, int64_t n)
{
    constexpr int64_t step = 256;
    int64_t at = 0;
    while (at + step <= n && memcmp(a + at, b + at, step) == 0)
        at += step;
    while (at + 8 <= n && word(a + at) == word(b + at))
        at += 8;
    while (at < n && a[at] == b[at])
        at++;
    return at;
}

// One past the last index from where a and b (n bytes) differ.
static int64_t lastdiff(const unsigned char *a, const unsigned char *b, int64_t from, int64_t n)
{
    constexpr int64_t step = 256;
    int64_t end = n;
    while (end - step >= from && memcmp(a + end - step, b + end - step, step) == 0)
        end -= step;
    while (end - 8 >= from && word(a + end - 8) == word(b + end - 8))
        end -= 8;
    while (end > from && a[end - 1] == b[end - 1])
        end--;
    return end;
}

// Writes n bytes at pos. Returns the bytes written; -1 where the system
// refused every byte.
static int64_t writeat(rawfile f, int64_t pos, const unsigned char *bytes, int64_t n)
{
    return rawwriteat(f, pos, bytes, static_cast<int>(n));
}

rewriteresult rewriteput(rawfile f, const rewritetail &tail)
{
    int put = rawwriteat(f, tail.pos, tail.bytes, tail.size);
    if (put == tail.size)
        return rewritedone;
    if (put <= 0)
        return rewriterefused;
    // an append is cut off again; replaced bytes get their old ones back,
    // exactly as they were read
    bool undone = tail.oldsize == 0 ? rawtruncate(f, tail.pos) == 0
                                    : writeat(f, tail.pos, tail.old, tail.oldsize) == tail.oldsize;
    return undone ? rewriterefused : rewriteleftpart;
}

int64_t rewritesize(const rewritehead &head)
{
    int64_t size = head.length;
    for (int i = 0; i < head.count; i++)
        size += head.spans[i].size;
    return size;
}

// The bytes written of one part of the head in memory, for the undo.
struct written {
    int64_t lo, hi; // in memory
    int64_t pos;    // in the file
};

// Puts old's bytes back over the parts of the head written, the last first.
// Returns false where the system refuses.
static bool undoparts(rawfile f, const unsigned char *old, const written *parts, int n)
{
    bool undone = true;
    for (int i = n - 1; i >= 0; i--) {
        int64_t size = parts[i].hi - parts[i].lo;
        undone = writeat(f, parts[i].pos, old + parts[i].lo, size) == size && undone;
    }
    return undone;
}

rewriteresult rewriteinplace(rawfile f, const rewritehead &old, const rewritehead &head,
                             const rewritetail &tail)
{
    // the head in memory, part by part between the spans: each part's
    // changed bytes in one write, at its place in the file
    written parts[rewritespanmax + 1];
    int n = 0;
    int64_t start = 0, shift = 0;
    for (int i = 0; i <= head.count; i++) {
        int64_t end = i < head.count ? head.spans[i].cut : head.length;
        int64_t lo = start + firstdiff(old.bytes + start, head.bytes + start, end - start);
        int64_t hi = lo < end ? start + lastdiff(old.bytes + start, head.bytes + start, lo - start,
                                                 end - start)
                              : lo;
        if (hi > lo) {
            int64_t put = writeat(f, lo + shift, head.bytes + lo, hi - lo);
            if (put != hi - lo) {
                bool undone = put <= 0 || writeat(f, lo + shift, old.bytes + lo, put) == put;
                undone = undoparts(f, old.bytes, parts, n) && undone;
                return undone ? rewriterefused : rewriteleftpart;
            }
            parts[n++] = {lo, hi, lo + shift};
        }
        if (i < head.count)
            shift += head.spans[i].size;
        start = end;
    }
    rewriteresult r = rewriteput(f, tail);
    if (r == rewritedone)
        return r;
    bool undone = undoparts(f, old.bytes, parts, n);
    return r == rewriteleftpart || !undone ? rewriteleftpart : rewriterefused;
}

// Copies the bytes of f from from to to into g, at g's position, through
// buffer; the first piece is first bytes long (0: a whole chunk), so that
// the writes after it start at multiples of rewritechunk.
static bool copybytes(rawfile f, rawfile g, int64_t from, int64_t to, int64_t first,
                      unsigned char *buffer)
{
    if (rawseekto(f, from) != from)
        return false;
    for (int64_t at = from, part = first ? first : rewritechunk; at < to; part = rewritechunk) {
        if (part > to - at)
            part = to - at;
        int n = static_cast<int>(part);
        if (rawread(f, buffer, n) != n || rawwrite(g, buffer, n) != n)
            return false;
        at += part;
    }
    return true;
}

// Writes head into g: its bytes and, between them, its spans copied from f.
static bool puthead(rawfile f, rawfile g, const rewritehead &head, unsigned char *buffer)
{
    int64_t start = 0;
    for (int i = 0; i <= head.count; i++) {
        int64_t end = i < head.count ? head.spans[i].cut : head.length;
        if (end > start &&
            rawwrite(g, head.bytes + start, static_cast<int>(end - start)) != end - start)
            return false;
        if (i < head.count && !copybytes(f, g, head.spans[i].from,
                                         head.spans[i].from + head.spans[i].size, 0, buffer))
            return false;
        start = end;
    }
    return true;
}

// The folders this process swept of late. A new file a save leaves is one of a save
// killed or of a machine that went down mid-save: the first save in a folder after it
// sweeps the folder, and the saves after that one in the same folder (a folder's
// batch) need not, as the sweep costs a read of the whole folder: under wine about a
// microsecond a file in it, a fifth of a 3 MB file's save in a folder of 200.
constexpr int sweptmax = 8;
static std::atomic<uint64_t> swept[sweptmax];
static std::atomic<unsigned> sweptnext;

// The folder of path as a number (FNV-1a of its bytes up to the last separator).
static uint64_t folderkey(const pathname &path)
{
    int n = path.length == pathtozero ? static_cast<int>(strlen(path.bytes)) : path.length;
    while (n > 0 && path.bytes[n - 1] != '/' && path.bytes[n - 1] != '\\')
        n--;
    uint64_t key = 14695981039346656037ull;
    for (int i = 0; i < n; i++)
        key = (key ^ static_cast<unsigned char>(path.bytes[i])) * 1099511628211ull;
    return key | 1; // never the 0 of a slot not yet used
}

static void sweeponce(const pathname &path)
{
    uint64_t key = folderkey(path);
    for (const auto &k : swept)
        if (k.load(std::memory_order_relaxed) == key)
            return;
    rawsweep(path);
    swept[sweptnext.fetch_add(1) % sweptmax].store(key, std::memory_order_relaxed);
}

rewriteresult rewriteanew(rawfile f, const pathname &path, const rewritehead &head, int64_t from,
                          const rewritetail &tail)
{
    sweeponce(path);
    unsigned char *buffer = static_cast<unsigned char *>(malloc(rewritechunk));
    rawstamp stamp;
    rewriteresult failed = rewritenomemory;
    rawnewfile *n = NULL;
    if (buffer && rawstampof(f, &stamp) != 0)
        failed = rewriteunread;
    else if (buffer && !(n = rawcreatebeside(path, f)))
        failed = rawlasterror() == rawlinks ? rewritelinked : rewritenonew;
    if (!n) {
        free(buffer);
        rawclose(f);
        return failed;
    }
    rawfile g = rawnewhandle(n);
    rewriteresult done = rewritedone;
    int64_t first = rewritechunk - rewritesize(head) % rewritechunk;
    if (!puthead(f, g, head, buffer) || !copybytes(f, g, from, tail.pos, first, buffer) ||
        rawwrite(g, tail.bytes, tail.size) != tail.size)
        done = rewriterefused;
    else if (rawflush(g) != 0)
        done = rewriteunflushed;
    free(buffer);
    rawstamp now;
    if (done == rewritedone &&
        (rawstampof(f, &now) != 0 || now.size != stamp.size || now.written != stamp.written))
        done = rewritechanged;
    if (done != rewritedone) {
        rawclose(f);
        rawdiscard(n);
        return done;
    }
    // the swap lets the original go: before the rename on Windows, which
    // renames over no open file, after it elsewhere, whose lock keeps
    // another save waiting until the name has the new file
    rawswap swap = rawreplace(n, path, f);
    return swap == swapdone       ? rewritedone
           : swap == swapreplaced ? rewritereplaced
                                  : rewriteunswapped;
}
