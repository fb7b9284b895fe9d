// footer.h - the 32-byte footer of an APEv2 tag, which says how far back from it the tag begins
#pragma once

#include <stdint.h>

constexpr int apefootersize = 32;

// Reads the n bytes before a tag's end at b (n >= apefootersize; the
// footer is the last 32) as an APE tag's footer. Returns the bytes the whole
// tag takes, its header too where the flags say it has one, or 0 where they
// are no footer of version 1 or 2 (an APEv1 tag ends in the same footer
// without a header). A size below the footer's own is no footer.
int64_t apetagsize(const unsigned char *footer);
