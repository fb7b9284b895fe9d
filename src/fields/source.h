// source.h - one tag as the shown fields take it: its name, and each field's text in the
// form its format decided, so that a file's tags merge field by field in one loop
#pragma once

#include "fields.h"

// The form of a field's text: UTF-8, or bytes of the writer's code page
// (ID3v1 and ID3v2's encoding 0), whose reading the client's side decides,
// or printable ASCII as the source found it, which every client shows as it
// is (a source that has not looked says one of the others).
enum textform { formutf8, formcodepage, formascii };

// The most bytes a source puts for one field: all a kept value shows.
constexpr int sourcetextmax = 1540;

// A tag read from a file. text(tag, k, out, room, &form) puts field k's
// text (several values joined by " / ", a genre code as its name) into out,
// room bytes at most, and returns its length: 0 where the tag has no such
// field. name is what the tags reply calls the tag ("ID3v2.4", "FLAC").
struct fieldsource {
    char name[12];
    const void *tag;
    int (*text)(const void *tag, int k, char *out, int room, textform *form);
};

// Where several values of a field are joined.
constexpr char valuejoin[] = " / ";
constexpr int valuejoinsize = sizeof valuejoin - 1;
