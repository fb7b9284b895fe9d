// writer.h - an APEv2 tag made anew in memory: the shown fields' items changed, every
// other item (a cover, a ReplayGain value) kept byte for byte in its place
#pragma once

#include <stdint.h>

#include "../fields/change.h"

// Makes the tag of the n bytes at old (a whole APE tag: its header where
// it has one, its items, its footer) with changes into *made (from the
// heap; the caller frees it): an item of a field put holds the text
// instead (the first such item, its key as it was; the others go), an
// item of a field dropped goes, a field put that has no item gets one at
// the end under its usual key; every other item stays as it was, in its
// order. The footer (and the header where there was one) says the new
// size and count; a v1 tag stays v1. Returns the new tag's bytes, or -1
// where old is no whole tag or the memory cannot be had.
int64_t apebuild(const unsigned char *old, int64_t n, const fieldchange changes[fieldcount],
                 unsigned char **made);
