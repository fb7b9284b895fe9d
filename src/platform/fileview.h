// fileview.h - the bytes of a span of a file as a reader asks for them, piece by piece,
// through one window: a box, a block or an item at a time, never past the span
#pragma once

#include <stdint.h>

#include "fileio.h"

// The bytes read at least when the window is filled: a reader that walks
// small pieces costs one read for several of them.
constexpr int viewahead = 8192;

struct fileview {
    rawfile f;
    int64_t end; // bytes at and past end are never read
    unsigned char *window;
    int64_t start; // the file offset of window[0]
    int length;    // the bytes in the window
    int64_t pos;   // where f is positioned, -1 where it is not known
};

// Begins a view of f up to end. Returns false where no window can be had.
bool openview(fileview &v, rawfile f, int64_t end);

// Begins a view of f up to end through window (poolwindow bytes, from
// takewindow, given back when the view ends), which holds the length bytes
// of the file's start already; f is positioned at pos.
void openviewon(fileview &v, rawfile f, int64_t end, unsigned char *window, int length,
                int64_t pos);

// Ends the view (its window given back); f stays open.
void closeview(fileview &v);

// viewbytes where the window does not hold the bytes.
const unsigned char *viewread(fileview &v, int64_t at, int n);

// The n bytes at file offset at (0 < n <= poolwindow), from the window or a
// new read of at least viewahead bytes from there; NULL where the span or
// the file ends before them or the file cannot be read. (The window never
// holds bytes past the span.)
inline const unsigned char *viewbytes(fileview &v, int64_t at, int n)
{
    if (n > 0 && n <= v.length && at >= v.start && at - v.start <= v.length - n)
        return v.window + (at - v.start);
    return viewread(v, at, n);
}

// A run of a view's bytes read from its start on: the bytes of a box or a
// block whose pieces a reader takes one after another.
struct viewrun {
    fileview *v;
    int64_t at;  // the next byte
    int64_t end; // the run's end
};

// As commentbytes' piece: the bytes of the run (a viewrun) from where it
// stands that the window holds, else up to viewahead of them read; 0 where
// the run ends or they cannot be read.
int viewrunpiece(void *run, const unsigned char **at);

// As commentbytes' pass: passes over the next n bytes of the run unread;
// false where the run ends before them.
bool viewrunpass(void *run, uint32_t n);
