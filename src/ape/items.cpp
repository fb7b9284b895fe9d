// items.cpp - the APEv2 keys of the shown fields
#include "items.h"

#include "../fields/texttags.h"

static constexpr fieldkey itemkeys[] = {
    keyof("Title", fieldtitle),     keyof("Artist", fieldartist),
    keyof("Album", fieldalbum),     keyof("Year", fieldyear),
    keyof("Track", fieldtrack),     keyof("Genre", fieldgenre),
    keyof("Comment", fieldcomment), keyof("Album Artist", fieldalbumartist),
    keyof("Disc", fielddisc),       keyof("AlbumArtist", fieldalbumartist)};

int apefieldof(const char *key, int n)
{
    return fieldnamed(key, n, itemkeys, sizeof itemkeys / sizeof itemkeys[0]);
}

// The key of each field's new item, in the order of tagfield.
static const char *const newkeys[fieldcount] = {
    "Title", "Artist", "Album", "Genre", "Track", "Year", "Comment", "Album Artist", "Disc"};

const char *apekeyof(int k)
{
    return k >= 0 && k < fieldcount ? newkeys[k] : nullptr;
}
