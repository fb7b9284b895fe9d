// infocmd.h - the info command: the length, bitrate and form of an MP3 file's audio
#pragma once

#include "../text/clienttext.h"

// Takes the text in data as a path (see pathof), from a client speaking as
// mode says, and writes over it seven fields joined by the byte 0x01: the
// length in milliseconds as a gapless player plays it, the bitrate in kbps,
// the sample rate in Hz, the channel mode ("Stereo", "Joint Stereo", "Dual
// Channel", "Mono"), "CBR", "VBR" or "ABR", the codec ("MPEG-1 Layer III",
// ...) and where the length came from ("xing", "info", "vbri", "scan",
// "estimate"), as audio.h finds them between the file's tags (see
// mp3layout.h). "E:NO_AUDIO" where the file holds no MPEG audio or cannot
// be opened or read (noted for why). The reply is at most 80 bytes; the
// file is never written.
void infocommand(char *data, textmode mode);
