// piccmd.h - the picture command: an MP3 file's front cover written to a file of its own
#pragma once

#include "../text/clienttext.h"

// The longest name a picture's file is given, without its extension: the
// reply, which repeats it, then stays within the smallest buffer.
constexpr int picnamemax = 700;

// Takes the text in data as a path (see pathof), the byte 0x01 and a name
// for the picture (a path without its extension, taken as pathof takes
// one), from a client speaking as mode says. Writes the front cover of the
// file's ID3v2 tag (else its first picture: see v2findpicture) to a new file
// of that name with the extension its bytes call for (see
// v2pictureextension), and writes over data the file's name as made, its
// MIME type (bytes outside printable ASCII as '?', "NULL" for none), its
// size in bytes and its picture type, joined by the byte 0x01. A file of
// that name is never written over. Replies "E:NO_PICTURE" where the file
// cannot be opened or holds no picture, "E:FAILURE" where the picture's
// file cannot be made or written (a file of that name there, a folder that
// refuses it, a full disk; nothing of it is then left) or where no name or
// one longer than picnamemax bytes came; each noted for why. data must
// hold 900 bytes. The MP3 file is never written.
void piccommand(char *data, textmode mode);
