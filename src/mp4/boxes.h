// boxes.h - an MP4 file's boxes down to moov/udta/meta/ilst: the iTunes items players show
#pragma once

#include "../fields/audioprops.h"
#include "../fields/texttags.h"
#include "../platform/fileview.h"

// Reads the items of the MP4 file the view v reads (to the file's end) into t,
// named "MP4": the boxes walked by their headers (a 64-bit size, a size of 0
// running to the end) down to moov/udta/meta/ilst, wherever moov lies; of the
// items ©nam, ©ART, ©alb, ©day, trkn, ©gen and gnre (an ID3v1 code plus 1),
// ©cmt, aART and disk the data boxes of text (type 1) or, for trkn and disk, of
// their numbers ("3" or "3/12"). Other boxes, and every other item (a cover),
// are passed over by their sizes, unread. found is set where the file has an
// ilst.
void readmp4tags(fileview &v, texttags &t);

// Reads the audio of the MP4 file v reads into p: of the first track whose
// sample entry is AAC ("mp4a") or ALAC ("alac"), the length of its mdhd
// (duration over timescale), the channels and the rate of its sample entry
// (else the timescale), the bitrate of the mdat boxes' bytes. Returns 1, or 0
// where it holds no such track.
int readmp4audio(fileview &v, audioprops &p);
