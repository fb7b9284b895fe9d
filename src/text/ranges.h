// ranges.h - the range of a table of code point ranges that holds a character: one search
// for the generated tables and the judge's classes alike
#pragma once

// The entry of table (count of them, each with first and last, in order and
// apart) whose range holds c, or nullptr.
template <typename range> const range *findrange(const range *table, int count, unsigned c)
{
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (c < table[mid].first)
            hi = mid - 1;
        else if (c > table[mid].last)
            lo = mid + 1;
        else
            return table + mid;
    }
    return nullptr;
}
