// tagscmd.h - the tags command: what players show, from the ID3v2 tag and the ID3v1 block
#pragma once

#include "../text/clienttext.h"

// Takes the text in data as a path (see pathof), from a client speaking as
// mode says, and writes over it eight fields joined by the byte 0x01:
// title, artist, album, genre, track, year and comment in the forms of the
// read command ("NULL" for an empty field; the genre as a name; the track
// as a number without a total; the year as four characters), each from the
// file's ID3v2 tag where it has that frame with text, else from its ID3v1
// block, else "NULL" (see showfields in shown.h); then the tags found, as "ID3v2.2",
// "ID3v2.3" or "ID3v2.4" and "ID3v1" joined by '+'. Frames in encodings 1
// to 3 are converted to UTF-8 (textutf8) or to the code page, a character
// it lacks as '?' (textcodepage); encoding 0 is read as the bytes of an
// ID3v1 field are (see showtext). Several values of a v2.4 frame are joined
// with " / " (a genre shows its first); a control character shows as a
// space. Text fields are cut at tagstextmax bytes and the genre at
// tagsgenremax, never inside a character (see cuttext). "E:NO_TAG" when the
// file has neither tag or cannot be opened (noted for why). data must hold
// 900 bytes. The file is never written.
void tagscommand(char *data, textmode mode);
