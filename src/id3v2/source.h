// source.h - an ID3v2 tag as a source of the shown fields
#pragma once

#include "../fields/source.h"
#include "reader.h"

// Makes s read the fields of tag (which must outlast s): text frames in
// encodings 1 to 3 as UTF-8 (a lone surrogate as U+FFFD), encoding 0 as
// code-page bytes; a v2.4 text field's several values joined with " / "
// (the genre, track, year and disc show their first); a genre's code as
// the name it stands for. Named "ID3v2.2" to "ID3v2.4".
void v2sourceof(const v2tag &tag, fieldsource &s);
