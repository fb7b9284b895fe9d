// windowpool.h - the 64 KiB windows files are read through, shared by the calls at once
#pragma once

// The bytes of one window.
constexpr int poolwindow = 64 * 1024;

// The bytes a window holds past poolwindow: a file's first read may put the
// 10 bytes of a tag's header before the tag's first poolwindow bytes, so
// that these follow it in place.
constexpr int windowlead = 16;

// Returns a window of poolwindow + windowlead bytes for this call: one of a few kept for
// the calls that run at once, else one from the heap; NULL where the heap
// has none. Never two calls the same window.
unsigned char *takewindow();

// Gives back a window that takewindow returned (NULL is ignored).
void givewindow(unsigned char *w);
