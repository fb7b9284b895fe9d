// items.cpp - the APEv2 keys of the shown fields
#include "items.h"

#include "../fields/texttags.h"

static const char *const itemnames[] = {"Title", "Artist",  "Album",        "Year", "Track",
                                        "Genre", "Comment", "Album Artist", "Disc", "AlbumArtist"};
static const int itemfields[] = {fieldtitle, fieldartist,     fieldalbum,   fieldyear,
                                 fieldtrack, fieldgenre,      fieldcomment, fieldalbumartist,
                                 fielddisc,  fieldalbumartist};
constexpr int itemcount = sizeof itemnames / sizeof itemnames[0];
static_assert(itemcount == sizeof itemfields / sizeof itemfields[0], "a field for every name");

int apefieldof(const char *key, int n)
{
    return fieldnamed(key, n, itemnames, itemfields, itemcount);
}

// The key of each field's new item, in the order of tagfield.
static const char *const newkeys[fieldcount] = {
    "Title", "Artist", "Album", "Genre", "Track", "Year", "Comment", "Album Artist", "Disc"};

const char *apekeyof(int k)
{
    return k >= 0 && k < fieldcount ? newkeys[k] : nullptr;
}
