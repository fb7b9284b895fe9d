// writer.h - storing a tag record as the ID3v1 block at the end of a file, or taking it off
#pragma once

#include "../platform/fileio.h"
#include "reader.h"
#include "taginfo.h"

// What a write or a removal did.
enum writeresult {
    writedone,     // done: the block written (or taken off), the file closed
    writeunopened, // the file cannot be opened for writing (rawlasterror says why)
    writeunread,   // the system refused to position the file or to read its end
    writemoved,    // the file changed size between the look and the write
    writerefused,  // the write failed; the file is as it was (a part written was undone)
    writeleftpart, // the write failed and so did its undo: part of the new block stayed
    writeunclosed, // the close failed after the whole change; it may be on disk
    writenoblock   // removetag only: the file ends in no block; nothing changed
};

// Writes tag as an ID3v1 block at the end of the existing regular file path
// names. The file is opened once, and what that handle finds in the last 128
// bytes, by the reader's rules, decides: a block there is replaced (and with
// keepalbum the new one keeps the album of the block it replaces, tag's
// album unused); otherwise the block is appended, with tag's album. No other
// byte of the file changes.
// Returns writedone when all 128 bytes were written and the file closed
// without error. On writeunopened (a missing file is not created; a
// directory, device, pipe or console is refused), writeunread, writemoved
// and writerefused the file is as it was: a write that stops part-way is
// undone (an appended block cut off again, a replaced block written back).
// writeleftpart: the undo itself failed (the system refused the cut or the
// write back), and the file keeps the part of the new block that was
// written: appended bytes past its old end, or the first bytes of the new
// block over the old one. writeunclosed: the whole block went in, but the
// close failed; the block may then be on disk.
writeresult writetag(const pathname &path, const taginfo &tag, bool keepalbum);

// writetag and removetag on the file f, opened by rawopenwrite for them
// (anywhere positioned) and closed by them on every path.
writeresult writeopentag(rawfile f, const taginfo &tag, bool keepalbum);
writeresult removeopentag(rawfile f);

// Takes the ID3v1 block off the end of the existing regular file path names:
// exactly the 128 bytes that the reader takes for a block (never an APEv2
// header that only looks like one), through one handle opened as writetag
// opens it. Returns writedone, or writenoblock when the file ends in no
// block, with the file as it was; on writeunopened, writeunread, writemoved
// and writerefused (the system refused the cut) nothing has changed either;
// writeunclosed: the cut was made but the close failed.
writeresult removetag(const pathname &path);

// The place of the block in a file open for writing, as writetag finds it.
struct blockplace {
    tagstatus present; // tagfound: a block to replace, else one to append
    tagblock old;      // the block replaced, where present is tagfound
    int64_t pos;       // where the new block goes: the old one's place, or the end
    // the 32 bytes before pos, where the look read them (an APEv2 footer's place)
    int beforelength;
    unsigned char before[blockbefore];
};

// Looks at the end of f, opened by rawopenwrite, by the reader's rules (in
// one read of its last 160 bytes), and leaves f positioned at place->pos. Returns writedone;
// writeunread where the system refused to position or read the end; writemoved where the file
// changed size between the look and the positioning. f stays open.
writeresult findplace(rawfile f, blockplace *place);

// The block of tag for place: the old block's album kept with keepalbum
// where one is replaced.
void placedblock(const blockplace &place, const taginfo &tag, bool keepalbum, tagblock &block);

// Writes block at f's position, place->pos, as writetag does: a write that
// stops part-way is undone. Returns writedone, writerefused or
// writeleftpart; f stays open.
writeresult putblock(rawfile f, const blockplace &place, const tagblock &block);
