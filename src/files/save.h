// save.h - a file's tags written where players look: on an MP3 the ID3v2 tag's frames
// and the ID3v1 block; every write of a command goes through here, which refuses a file
// of a kind tavisk reads but does not write
#pragma once

#include "../fields/texttags.h"
#include "../id3v2/writer.h"
#include "../platform/rewrite.h"
#include "../tag/writer.h"

// What a save did, beyond what writetag says (see writer.h in tag/).
enum saveresult {
    savedone,      // the ID3v2 tag (where there is one) and the block are written
    savewrite,     // the file is as it was: writeresult says why (not writedone)
    saverefused,   // the ID3v2 tag cannot be rewritten: verdict says why; nothing changed
    savenomemory,  // the memory for the tag could not be had; nothing changed
    savenonew,     // no new file could be made in the folder (rawlasterror says why)
    saveunflushed, // the new file could not be made whole on the disk; deleted again
    savechanged,   // the file changed while it was copied; the new file deleted again
    saveunswapped, // the system refused the new file the original's place; deleted again
    saveleftpart,  // a write failed and so did its undo: the file holds part of the change
    savedeclined,  // decide declined what the file's tags can hold; nothing changed
    savereplaced,  // another program put a new file under the name; the new file deleted again
    savelinked,    // a file of several names (hard links) would have to be written anew
    saveformat,    // the file is of a kind whose tags tavisk reads but does not write
    saveapedamaged // the APEv2 tag's items do not fill it; nothing changed
};

struct saveoutcome {
    saveresult result;
    writeresult write; // with savewrite, and writeunclosed where the close failed last
    v2verdict verdict; // with saverefused
};

// Decides the change of each field once the tag is known: tag is what
// readv2tagin finds in it (major 0 for a file without an ID3v2 tag, whose
// changes are not used); changes[k] starts as fieldkeep, and its text must
// last until save returns. Returns false to decline the save: the fields
// ask for what the file's tags cannot hold.
// ape is the file's APEv2 tag (NULL without one), whose changes go in
// apechanges alike.
typedef bool (*savedecider)(const v2tag &tag, fieldchange changes[fieldcount], const texttags *ape,
                            fieldchange apechanges[fieldcount], void *context);

// Writes tag as the ID3v1 block at the end of the file path names, as
// writetag does (keepalbum alike), and, where the file is an MP3 (see
// filetags.h; else saveformat, nothing written) that begins with an
// ID3v2.3 or ID3v2.4 tag, makes that tag's frames say what decide asks
// (see v2rebuild); a file without an ID3v2 tag gets the block alone, and a
// file with an ID3v2 or an APEv2 tag and no block gets none: players show
// those tags, and most files of stores and current taggers have no block.
// Where an APEv2 tag stands before the block (or at the end), its items of
// the fields decide changes are changed too (see apebuild), and the file
// is written anew with it: players show its items before the block. The
// file is opened once, as writetag opens it, and held so until the end.
// Where the new tag fits in the old one's bytes (frames and padding) and
// no frame of another program moves, it is written over them, then the
// block (see rewriteinplace): an interruption between the two leaves the
// new ID3v2 tag and the old block, both whole. Else the file is written
// anew (see rewriteanew) with the shown frames after all the others, and
// padding of 1 KiB and a thousandth of the bytes after the tag (64 KiB at
// most), so that the next saves fit in place. On every failure but
// saveleftpart and an unclosed write the original is byte for byte as it
// was, and no new file is left behind.
// Memory: the old and the new tag, and rewriteanew's copy buffer.
saveoutcome savetags(const pathname &path, const taginfo &tag, bool keepalbum, savedecider decide,
                     void *context);

// Writes tag as the ID3v1 block at the end of the MP3 file path names, as
// writetag does, through the one handle that found the file an MP3;
// saveformat, nothing written, for a file of another kind. Other results:
// savedone, or savewrite with write saying why (writeunclosed too).
saveoutcome saveblock(const pathname &path, const taginfo &tag, bool keepalbum);

// Takes the ID3v1 block off the end of the file path names, as removetag
// does, whatever its kind: a block is no part of another format, and one
// that an earlier release's set or save appended there goes so.
saveoutcome removeblock(const pathname &path);
