// editcmd.h - the edit command: a whole edit of one file in one call, on fields of its own
#pragma once

#include "../text/clienttext.h"

// Takes the text in data as a path (see pathof) and then lines, each after
// the byte 0x01: field commands and "clear" of the set command (see
// setcmd.h), and last "save" or "set". Starts from the file's fields as
// "load" takes them (from none where the file has no tag), runs each line
// on fields of this call's own, which no other call sees and which leave
// the module's pending tag as it is, then writes them to the file as
// "save" or "set" does. Replies "S:DONE", or the failing line's "E:" reply,
// the byte 0x01 and why's reply for it ("E:NO_ARGS^Anoargs: no value after
// the keyword"), so that the reason comes back on whatever thread asked:
// "E:BAD_LINE" for a line that is no field command or "clear" (an unknown
// keyword, "load", a second "save"), "E:NO_WRITE" where the last line is
// not "save" or "set", and "E:FAILURE" where the file cannot be opened.
// Nothing is written unless every line took. data must hold 900 bytes.
void editcommand(char *data, textmode mode);
