// fileview.cpp - a span of a file read through one window
#include "fileview.h"

#include "windowpool.h"

// Serves byte ranges of a file out of one window: a range the window does not hold refills it from
// that range's offset. A returned pointer is therefore good only until the next refill or
// closeview. Runs step through a view and share its window with direct reads.
bool openview(fileview &v, rawfile f, int64_t end)
{
    v.f = f;
    v.end = end;
    v.start = 0;
    v.length = 0;
    v.pos = -1;
    v.window = takewindow();
    return v.window != nullptr;
}

void openviewon(fileview &v, rawfile f, int64_t end, unsigned char *window, int length, int64_t pos)
{
    v.f = f;
    v.end = end;
    v.window = window;
    v.start = 0;
    v.length = length < end ? length : static_cast<int>(end);
    v.pos = pos;
}

void closeview(fileview &v)
{
    givewindow(v.window);
    v.window = nullptr;
}

const unsigned char *viewread(fileview &v, int64_t at, int n)
{
    if (n <= 0 || n > poolwindow || at < 0 || at > v.end - n)
        return nullptr;
    int64_t want = n < viewahead ? viewahead : n;
    if (want > v.end - at)
        want = v.end - at;
    // No seek where reads follow on: 8192 bytes read at 0 leave pos at 8192.
    if (at != v.pos && rawseekto(v.f, at) != at) {
        v.pos = -1;
        return nullptr;
    }
    int got = rawread(v.f, v.window, static_cast<int>(want));
    v.start = at;
    v.length = got > 0 ? got : 0;
    v.pos = got > 0 ? at + got : -1;
    return got >= n ? v.window : nullptr;
}

int viewrunpiece(void *run, const unsigned char **at)
{
    viewrun &r = *static_cast<viewrun *>(run);
    fileview &v = *r.v;
    int64_t rest = r.end - r.at;
    if (rest <= 0)
        return 0;
    int64_t held = v.start + v.length - r.at;
    // At 8000, with 8192 bytes held from 0, the piece is at most the 192 left; at 8192 it is up to
    // 8192 new ones.
    int64_t most = r.at >= v.start && held > 0 ? held : viewahead;
    int n = static_cast<int>(rest < most ? rest : most);
    const unsigned char *b = viewbytes(v, r.at, n);
    if (!b)
        return 0;
    *at = b;
    r.at += n;
    return n;
}

bool viewrunpass(void *run, uint32_t n)
{
    viewrun &r = *static_cast<viewrun *>(run);
    // Tested before r.at moves, so a refused pass leaves the run in place.
    if (n > r.end - r.at)
        return false;
    r.at += n;
    return true;
}
