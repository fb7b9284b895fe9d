// setreply.h - the set command one line at a time, and the pending tag as a new module has it
#pragma once

#include <string>

#include "text/clienttext.h"

// The reply to one line, from a buffer the size of the smallest one the
// client gives.
std::string setreply(const std::string &line, textmode mode = textcodepage);

// What a newly loaded module starts from: nothing pending, given or kept.
void freshmodule();

// Sets all six fields "set" needs: "Song", "Band", 2001, "Fine", track 5, genre 17.
void fillpending();
