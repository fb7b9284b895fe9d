// stream.h - an Ogg stream's first packets: which codec it holds (Vorbis, Opus) and the
// Vorbis comment of its second packet, across the pages it spans
#pragma once

#include "../fields/texttags.h"
#include "../platform/fileio.h"

// Reads the comment of the Ogg file f (size bytes) into t, named "Vorbis"
// or "Opus" by its first packet: the second packet of the first page's
// stream ("\x03vorbis" or "OpusTags", then a Vorbis comment: see
// comment.h), read page by page as far as it keeps (a cover in it is
// passed over page by page, unread past the page headers); pages of other
// streams passed over. found stays false for another codec.
void readoggtags(rawfile f, int64_t size, texttags &t);
