// tagscmd.h - the tags command: what players show, from the ID3v2 tag and the ID3v1 block
#pragma once

#include "../id3v2/reader.h"
#include "../text/clienttext.h"

// The most bytes of the reply each text field shows, and the genre; with
// the other fields and the separators a reply stays under 900 bytes, the
// smallest buffer any client gives.
constexpr int tagstextmax = 180;
constexpr int tagsgenremax = 64;

// Takes the text in data as a path (see pathof), from a client speaking as
// mode says, and writes over it eight fields joined by the byte 0x01:
// title, artist, album, genre, track, year and comment in the forms of the
// read command ("NULL" for an empty field; the genre as a name; the track
// as a number without a total; the year as four characters), each from the
// file's ID3v2 tag where it has that frame with text (see readv2tag), else
// from its ID3v1 block, else "NULL"; then the tags found, as "ID3v2.2",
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

// Puts into out the text field k (see v2field) of tag shows from its frame
// alone, as UTF-8 and whole up to room bytes (whole characters): what the
// tags command shows of it before its cut, but the year and the track as
// the frame holds them ("1959-08-17", "3/12"), and the genre as the name a
// code stands for. Returns its length; 0 where the frame shows nothing but
// blanks, or the tag has no such frame.
int v2fieldtext(const v2tag &tag, int k, char *out, int room);
