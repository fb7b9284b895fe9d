// lyrics3.h - the Lyrics3 block that some taggers put before the ID3v1 block
#pragma once

#include <stdint.h>

// The bytes the end of a Lyrics3 block takes: its last 15 (v2: six digits
// of size and "LYRICS200"; v1: the 9 bytes of "LYRICSEND" after the text).
constexpr int lyrics3tailsize = 15;

// The most bytes a v1 block takes: "LYRICSBEGIN", up to 5100 of text, "LYRICSEND".
constexpr int lyrics3v1max = 11 + 5100 + 9;

// What the last lyrics3tailsize bytes before an end, at tail, say of a
// Lyrics3 block that ends there, with room bytes before that end for it:
// a v2 block's bytes (its size field and the tail), -1 for a v1 block,
// whose start lyrics3v1size finds, or 0 for none.
int64_t lyrics3size(const unsigned char *tail, int64_t room);

// The bytes of the v1 block that the n bytes at b end in (its
// "LYRICSBEGIN" among them, at most lyrics3v1max back), or 0.
int64_t lyrics3v1size(const unsigned char *b, int64_t n);
