// writer.h - storing a tag record as the ID3v1 block at the end of a file
#pragma once

#include "../platform/fileio.h"
#include "taginfo.h"

// Writes tag as an ID3v1 block at the end of the existing regular file path
// names. The file is opened once, and what that handle
// finds in the last 128 bytes, by the reader's rules, decides: a block there
// is replaced, and the new one keeps the album of the block it replaces
// (tag's album is not used then); otherwise the block is appended with
// tag's album. No other byte of the file changes.
// Returns true when all 128 bytes were written and the file closed without
// error. Returns false, with the file as it was, if it cannot be opened for
// writing (a missing file is not created; a directory, device, pipe or
// console is refused), cannot be positioned or its end read, changed size
// between the look and the write, or the write failed: a write that stops part-way is undone
// (an appended block cut off again, a replaced block written back). If the
// undo itself fails (the system refuses the cut or the write back), false is
// returned all the same and the file keeps the part of the new block that
// was written: appended bytes past its old end, or the first bytes of the new
// block over the old one. A close that fails after a whole write also
// returns false; the block may then be on disk.
bool writetag(const pathname &path, const taginfo &tag);
