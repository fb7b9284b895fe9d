// stream.h - an Ogg stream's first packets: which codec it holds (Vorbis, Opus) and the
// Vorbis comment of its second packet, across the pages it spans
#pragma once

#include "../fields/audioprops.h"
#include "../fields/texttags.h"
#include "../platform/fileview.h"

// Reads the comment of the Ogg file the view v reads (to the file's end) into
// t, named "Vorbis" or "Opus" by its first packet: the second packet of the
// first page's stream ("\x03vorbis" or "OpusTags", then a Vorbis comment: see
// comment.h), read page by page as far as it keeps (a cover in it is passed
// over page by page, unread past the page headers); pages of other streams
// passed over. found stays false for another codec.
void readoggtags(fileview &v, texttags &t);

// Reads the audio of the Ogg file v reads into p: the rate and the channels of
// its first packet (Vorbis's identification header, or OpusHead: Opus plays at
// 48 kHz), the length of the last page's granule position (less Opus's
// pre-skip), the bitrate Vorbis's header names, else that of the bytes from the
// first page of audio (the first whose granule position is not 0) to the end.
// Reads the first pages' headers and the last 64 KiB. Returns 1, or 0 where the
// first packet is neither.
int readoggaudio(fileview &v, audioprops &p);
