// save.h - a tag written where players look: the ID3v2 tag's frames and the ID3v1 block
#pragma once

#include "../tag/writer.h"
#include "writer.h"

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
    savestrayed,   // the system took the original away and kept the new file under its
                   // own name (".tavisk-...tmp" in the same folder): the only copy
    saveleftpart   // a write failed and so did its undo: the file holds part of the change
};

struct saveoutcome {
    saveresult result;
    writeresult write; // with savewrite, and writeunclosed where the close failed last
    v2verdict verdict; // with saverefused
};

// Decides the change of each field once the tag is known: tag is what
// readv2tag finds in it; changes[k] starts as v2keep, and its text must last
// until save returns.
typedef void (*v2decider)(const v2tag &tag, v2change changes[v2fieldcount], void *context);

// The padding a tag written anew gets: 1 KiB, and a thousandth of the bytes
// after the tag, up to 64 KiB, so that the next few changes fit in place.
int64_t newpadding(int64_t after);

// Writes tag as the ID3v1 block at the end of the file path names, as
// writetag does (keepalbum alike), and, where the file begins with an
// ID3v2.3 or ID3v2.4 tag, makes that tag's frames say what decide asks
// (see v2rebuild); a file without an ID3v2 tag gets the block alone. The
// file is opened once, as writetag opens it, and held so until the end.
// Where the new tag fits in the old one's bytes (frames and padding) it is
// written over them, and the block after it; a failed second write undoes
// the first from the bytes held in memory. Else the file is written anew
// beside the original (see rawcreatebeside): the new tag with newpadding,
// every byte after the old tag up to the block copied through a fixed
// buffer, the block; flushed; the original's stamp checked against the one
// it had when the copy began; then put in the original's place (rawreplace). On
// every failure but saveleftpart, savestrayed and an unclosed write the
// original is byte for byte as it was, and no new file is left behind.
// Memory: the old and the new tag, and the copy buffer.
saveoutcome savetag(const pathname &path, const taginfo &tag, bool keepalbum, v2decider decide,
                    void *context);
