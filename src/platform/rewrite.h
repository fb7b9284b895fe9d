// rewrite.h - one save of a file's first bytes and its last ones: written over them, or a new
// file put in the file's place
//
// Knows no format: a writer says which bytes go where (a head that replaces
// the file's first bytes, a tail that replaces or follows its last ones),
// and this layer moves them so that an interruption at any instant leaves
// the file under its name, each byte it did not change as it was.
#pragma once

#include "fileio.h"

// The file's end as a save changes it: the oldsize bytes at pos (0 where
// the new bytes are appended at the end) give way to the size bytes at
// bytes; size is oldsize, or oldsize is 0.
struct rewritetail {
    int64_t pos;
    const unsigned char *old;
    int oldsize;
    const unsigned char *bytes;
    int size;
};

// What a rewrite did.
enum rewriteresult {
    rewritedone,      // every byte asked for is in the file under its name
    rewriterefused,   // a write failed; the file is as it was (a part written was undone)
    rewriteleftpart,  // a write failed and so did its undo: part of the change is in the file
    rewriteunread,    // the system refused to read or position the file
    rewritenomemory,  // the copy's buffer could not be had; nothing changed
    rewritenonew,     // no new file could be made in the folder (rawlasterror says why)
    rewriteunflushed, // the new file could not be made whole on the disk; deleted again
    rewritechanged,   // the file changed while it was copied; the new file deleted again
    rewriteunswapped, // the system refused the new file the original's place; deleted again
    rewritereplaced,  // another program put a new file under the name meanwhile; deleted again
    rewritelinked     // the file has other names (hard links), which a new file would part
};

// Writes the tail at its place in f, open for writing: a write that stops
// part-way is undone (an append cut off again, replaced bytes written back
// from tail.old). Returns rewritedone, rewriterefused or rewriteleftpart;
// f stays open, positioned anywhere.
rewriteresult rewriteput(rawfile f, const rewritetail &tail);

// A part of a file's head left in the file: the head held in memory lacks
// these size bytes at its offset cut (between its bytes cut - 1 and cut);
// in the file they are at from. A head of length bytes in memory with
// spans holds length and every span's size in all.
struct rewritespan {
    int64_t cut;
    int64_t from;
    int64_t size;
};

// The most spans a head may have.
constexpr int rewritespanmax = 63;

// The first bytes of a file as a save holds them: bytes (length of them)
// and count spans (rewritespanmax at most), in the order of their cuts,
// that the file itself holds.
struct rewritehead {
    const unsigned char *bytes;
    int64_t length;
    const rewritespan *spans;
    int count;
};

// The bytes of head in all, its spans' included.
int64_t rewritesize(const rewritehead &head);

// Writes head over the first bytes of f, whose bytes are old as read, and
// then the tail. old and head hold the same spans (the same cuts and sizes,
// each from where it lies in the file), so that their bytes in memory lie
// at the same places in the file; of them only the bytes from the first
// that differs from old to the last are written, in one call between two
// spans, nothing where they are alike. The head goes first, so that an
// interruption between it and the tail leaves the head new and the tail
// old. A failed write is undone from old. Returns rewritedone,
// rewriterefused (nothing changed) or rewriteleftpart; f stays open. A byte
// outside the bytes written, a span's above all, is never touched: a writer
// that keeps a part of the head where it was (the same bytes at the same
// place) keeps it safe from any interruption.
rewriteresult rewriteinplace(rawfile f, const rewritehead &old, const rewritehead &head,
                             const rewritetail &tail);

// The file path names (f, opened by rawopenwrite with found coding of path)
// written anew beside it (rawcreatebeside): head, its spans copied from f,
// the bytes of f from from up to tail.pos, then tail.bytes; flushed to the
// disk; the original's size and last write time checked against those it
// had when the copy began; then put in the original's place (rawreplace).
// New files that killed saves left in the folder are swept first
// (rawsweep), by the first such save of this process in that folder (of
// the last eight folders) only: a batch of saves in one folder reads it once. The copies go through
// one buffer of rewritechunk bytes, the copy after the head in writes that start at multiples of
// rewritechunk in the new file. f is closed on every path; on every failure the original is as it
// was and the new file is gone.
rewriteresult rewriteanew(rawfile f, const pathname &path, const rewritehead &head, int64_t from,
                          const rewritetail &tail);

// The bytes of one read and one write of rewriteanew's copy.
constexpr int rewritechunk = 64 * 1024;
