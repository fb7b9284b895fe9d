// piccmd.cpp - the picture command
#include "piccmd.h"

#include <stdlib.h>
#include <string.h>

#include "../id3v2/picture.h"
#include "failure.h"
#include "readcmd.h"

// Puts the n bytes at text; returns the end.
static char *put(char *out, const char *text, size_t n)
{
    memmove(out, text, n);
    return out + n;
}

// Makes the picture's file, named, and copies p into it. Returns true, or
// false with the reason noted and nothing of the file left.
static bool writepicture(rawfile from, const v2picture &p, const pathname &name, int64_t *size)
{
    rawfile out = rawcreatenew(name);
    if (out == rawnone) {
        notecreatefailure();
        return false;
    }
    *size = v2copypicture(from, p, out);
    bool closed = rawclose(out) == 0;
    if (*size >= 0 && closed)
        return true;
    rawremove(name);
    notefailure(*size == -1 ? failfileunread : failpicturewrite);
    return false;
}

// The picture's file from the path, the picture's name and what the frame says.
static void writeandreply(char *data, rawfile f, const pathname &base, int baselength)
{
    v2picture p;
    int found = v2findpicture(f, &p);
    if (found <= 0) {
        notefailure(found < 0 ? failfileunread : failnopicture);
        strcpy(data, "E:NO_PICTURE");
        return;
    }
    const char *extension = v2pictureextension(p);
    char name[picnamemax + 8];
    memcpy(name, base.bytes, baselength);
    strcpy(name + baselength, extension);
    int64_t size = 0;
    if (!writepicture(f, p, {name, pathtozero, base.coding}, &size)) {
        strcpy(data, "E:FAILURE");
        return;
    }
    // the name, then what the frame says of the picture; the MIME type is the file's bytes
    char *out = put(data, name, strlen(name));
    *out++ = fieldseparator;
    if (!p.mime[0])
        out = put(out, "NULL", 4);
    for (const char *c = p.mime; *c; c++)
        *out++ = *c >= 0x20 && *c < 0x7F ? *c : '?';
    *out++ = fieldseparator;
    out = putcount(out, size);
    *out++ = fieldseparator;
    out = putcount(out, p.type);
    *out = 0;
}

void piccommand(char *data, textmode mode)
{
    notefailure(failnone); // a success leaves no failure for why to tell
    char *separator = strchr(data, fieldseparator);
    pathname base = separator ? pathof(separator + 1, mode) : pathname{"", 0, pathcodepage};
    int baselength = base.length == pathtozero ? static_cast<int>(strlen(base.bytes)) : base.length;
    if (baselength == 0 || baselength > picnamemax) {
        notefailure(failpicturename);
        strcpy(data, "E:FAILURE");
        return;
    }
    // the MP3 file's path ends at the separator: a copy with its own end, as
    // data past the reply is never written
    size_t n = static_cast<size_t>(separator - data);
    char *path = static_cast<char *>(malloc(n + 1));
    char copy[picnamemax + 1];
    if (!path) {
        notefailure(failnomemory);
        strcpy(data, "E:FAILURE");
        return;
    }
    memcpy(path, data, n);
    path[n] = 0;
    memcpy(copy, base.bytes, baselength);
    copy[baselength] = 0;
    base.bytes = copy;
    base.length = pathtozero;
    rawfile f = rawopenread(pathof(path, mode));
    free(path);
    if (f == rawnone) {
        notereadfailure(tagunopened);
        strcpy(data, "E:NO_PICTURE");
        return;
    }
    writeandreply(data, f, base, baselength);
    rawclose(f);
}
