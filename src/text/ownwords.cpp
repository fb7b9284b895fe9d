// ownwords.cpp - a field's words looked up among its code page's own
#include "ownwords.h"

#include <string.h>

#include "../platform/codepage.h"

static const ownwordlist *listofcodepage()
{
    int codepage = cpnumber();
    for (int i = 0; i < ownwordlistcount; i++)
        if (ownwordlists[i].codepage == codepage)
            return &ownwordlists[i];
    return nullptr;
}

// True if the n bytes at word are one of the list's words (a search of
// their order, as strcmp orders bytes).
static bool inlist(const ownwordlist &l, const unsigned char *word, int n)
{
    int low = 0, high = l.count;
    while (low < high) {
        int mid = (low + high) / 2;
        const unsigned char *w = reinterpret_cast<const unsigned char *>(l.words[mid]);
        int k = strncmp(reinterpret_cast<const char *>(w), reinterpret_cast<const char *>(word),
                        static_cast<size_t>(n));
        if (k == 0)
            k = w[n] == 0 ? 0 : 1;
        if (k == 0)
            return true;
        if (k < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return false;
}

static bool wordbyte(unsigned char c)
{
    return c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool madeofownwords(const unsigned char *field)
{
    const ownwordlist *l = listofcodepage();
    if (!l)
        return false;
    bool any = false;
    for (const unsigned char *s = field; *s;) {
        if (!wordbyte(*s)) {
            s++;
            continue;
        }
        const unsigned char *start = s;
        bool high = false;
        for (; *s && wordbyte(*s); s++)
            high = high || *s >= 0x80;
        if (!high)
            continue;
        if (!inlist(*l, start, static_cast<int>(s - start)))
            return false;
        any = true;
    }
    return any;
}
