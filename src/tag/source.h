// source.h - an ID3v1 block as a source of the shown fields
#pragma once

#include "../fields/source.h"
#include "taginfo.h"

// Makes s read the fields of tag (which must outlast s): its text fields
// and year as code-page bytes where they are not empty, its genre as the
// name of its code (any code: players show 0 as Blues), its track where it
// is not 0. Named "ID3v1".
void blocksourceof(const taginfo &tag, fieldsource &s);
