// formatfuzz.cpp - each reader of another format over any file contents, one target a
// reader (FORMATREADER names it): the APEv2 items, FLAC's blocks, Ogg's pages, MP4's
// boxes, ASF's objects, RIFF and FORM chunks; and the sniff, which also holds every
// set and save of a file of another kind to leaving it byte for byte
#include <stdint.h>
#include <string.h>

#include <string>

#include "ape/tag.h"
#include "asf/header.h"
#include "commands/setcmd.h"
#include "files/filetags.h"
#include "flac/stream.h"
#include "fuzzfile.h"
#include "mp4/boxes.h"
#include "ogg/stream.h"
#include "riff/chunks.h"
#include "text/clienttext.h"

static char scratch[4096];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "formatfuzz");
    return 0;
}

// What every reader leaves: each field within what it keeps.
static void checkkept(const texttags &t)
{
    for (const itemtext &f : t.fields)
        check(f.length >= 0 && f.length <= itemtextmax, "a field past what it keeps");
}

#if FORMATREADER == 0
// The sniff and the readers behind it, then a set and a save, which must
// leave a file of another kind as it was.
static void sniffandwrite(const uint8_t *bytes, size_t size)
{
    pathname path = pathof(scratch, textutf8);
    rawfile f = rawopenread(path);
    if (f == rawnone)
        return;
    filetags *t = takefiletags();
    if (t)
        readfiletags(f, *t);
    rawclose(f);
    if (!t)
        return;
    check(t->count >= 0 && t->count <= 3, "more sources than a file holds");
    checkkept(t->items);
    containerkind kind = t->kind;
    givefiletags(t);
    if (kind == containermp3)
        return;
    static char data[1024];
    for (const char *line :
         {"clear", "title T", "artist A", "year 2001", "comment C", "track 1", "genre Rock"}) {
        strcpy(data, line);
        setcommand(data, textutf8);
    }
    for (const char *verb : {"set ", "save "}) {
        strcpy(data, verb);
        strcat(data, scratch);
        setcommand(data, textutf8);
        std::string after;
        check(getfile(scratch, &after) && after.size() == size &&
                  memcmp(after.data(), bytes, size) == 0,
              "a file of another kind written");
    }
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (!putfile(scratch, bytes, size))
        return 0;
#if FORMATREADER == 0
    sniffandwrite(bytes, size);
#else
    rawfile f = rawopenread(pathof(scratch, textutf8));
    if (f == rawnone)
        return 0;
    int64_t n = static_cast<int64_t>(size);
    static texttags t;
#if FORMATREADER == 1
    readapetag(f, n, t);
#else
    fileview v;
    if (!openview(v, f, n)) {
        rawclose(f);
        return 0;
    }
#if FORMATREADER == 2
    readflactags(v, 0, t);
#elif FORMATREADER == 3
    readoggtags(v, t);
#elif FORMATREADER == 4
    readmp4tags(v, t);
#elif FORMATREADER == 5
    readasftags(v, t);
#else
    int64_t length = 0;
    int64_t at = findid3chunk(v, bytes[0] == 'F' ? chunksbig : chunkslittle, &length);
    check(at < 0 || (at >= 12 && length >= 0 && at + length <= n), "a chunk outside the file");
    cleartexttags(t, "");
#endif
    closeview(v);
#endif
    rawclose(f);
    checkkept(t);
#endif
    return 0;
}
