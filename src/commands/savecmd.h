// savecmd.h - the save command: the pending tag where players look, the ID3v2 tag and the block
#pragma once

#include "../platform/pathcoding.h"
#include "pending.h"

// Writes the fields of from (the module's pending tag for NULL: see
// setcmd.h), taken whole first, to the file path names: the block
// as "set" writes it, and, where the file begins with an ID3v2.3 or 2.4
// tag, for each given field that a load did not leave kept, its frames (see
// savetags): "NULL" drops them; a frame that shows the same text already
// stays byte for byte (a year whose time stamp begins with it, a track of
// the same number); else the whole value goes in, a track keeping the total
// the frame had ("5/12"), an ID3v2.3 year the four digits of a time stamp
// ("1961" of "1961-02-03"). Replies "S:DONE", "E:ITEMS_NOT_SET" as "set"
// does, or "E:FAILURE", each failure noted for why. data must hold 201 bytes.
void savepending(char *data, const pathname &path, const pendingfields *from);
