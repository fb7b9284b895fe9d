// tag.h - an APEv2 tag's items: the texts under the names players show
#pragma once

#include "../fields/texttags.h"
#include "../platform/fileio.h"

// Reads the APE tag (v1 or v2) whose footer ends at end of the file f into
// t, named "APEv2" (found set where the footer is one): the text items
// Title, Artist, Album, Year, Track, Genre, Comment, Album Artist and
// Disc, their names in any case, several values joined as texttags joins
// them. Binary items and locators are passed over; an item whose size runs
// past the tag ends the reading with what was read before it. Reads the
// footer and the items' bytes, a large value no further than a field keeps.
void readapetag(rawfile f, int64_t end, texttags &t);
