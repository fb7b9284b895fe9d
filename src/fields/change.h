// change.h - what a save does to one field, whatever tag holds it
#pragma once

#include "fields.h"

// What a rewrite does to the field in a tag.
enum fieldaction {
    fieldkeep, // every frame or item of the field stays as it is
    fielddrop, // every frame or item of the field goes
    fieldput   // the first frame or item of the field holds text instead, the others go
};

// One field's change: for fieldput, length bytes of valid UTF-8 at text.
struct fieldchange {
    fieldaction action;
    const char *text;
    int length;
};
