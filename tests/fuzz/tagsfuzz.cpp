// tagsfuzz.cpp - the ID3v2 reader and the tags command over any file contents
#include <stdint.h>
#include <string.h>

#include <vector>

#include "commands/tagscmd.h"
#include "fuzzfile.h"
#include "id3v2/reader.h"
#include "id3v2/writer.h"
#include "text/clienttext.h"

static char scratch[4096];
static const textmode modes[] = {textcodepage, textutf8};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "tagsfuzz");
    return 0;
}

// The writer's walk of the tag at the start of bytes agrees with the
// reader's: where the writer takes the tag, the tag it makes with every
// field kept reads as the tag it came from, field by field.
static void checkwriterview(const uint8_t *bytes, size_t size)
{
    int64_t total;
    if (size < 10 || v2lookheader(bytes, &total) != v2ok || static_cast<size_t>(total) > size)
        return;
    std::vector<unsigned char> old(bytes, bytes + total);
    v2shape shape;
    bool found = v2shapebytes(old.data(), total, &shape);
    bool plain = found && shape.plainsizes, noext = found && shape.noextended;
    v2held held = {old.data(), total, total, {}, 0, plain, noext, {}, 0};
    fieldchange keep[fieldcount] = {};
    std::vector<unsigned char> out(v2roomfor(total, keep) + 64);
    int64_t made;
    bool moved;
    rewritespan spans[rewritespanmax];
    if (v2rebuild(held, keep, v2inplace, out.data(), out.size() - 64, &made, spans, &moved) != v2ok)
        return;
    v2settotal(out.data(), made, made + 64, 0);
    static v2tag before, after;
    std::vector<unsigned char> copy(bytes, bytes + total);
    readv2bytes(copy.data(), total, before);
    readv2bytes(out.data(), made + 64, after);
    check(before.major == after.major, "the writer's tag is of another version");
    for (int k = 0; k < fieldcount; k++) {
        const v2text &a = before.fields[k], &b = after.fields[k];
        check(a.length == b.length && a.encoding == b.encoding &&
                  memcmp(a.text, b.text, a.length) == 0,
              "the writer walks the frames otherwise than the reader");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (!putfile(scratch, bytes, size))
        return 0;
    // the smallest buffer a client gives, with a guard behind it
    constexpr size_t buffersize = 900;
    static char data[buffersize + 1];
    for (textmode mode : modes) {
        memset(data, 0x5A, sizeof data);
        strcpy(data, scratch);
        tagscommand(data, mode);
        check(data[buffersize] == 0x5A && memchr(data, 0, buffersize), "reply overran data");
        if (strcmp(data, "E:NO_TAG") == 0)
            continue;
        int separators = 0;
        for (const char *c = data; *c; c++)
            separators += *c == 1;
        check(separators == 9, "a reply without exactly ten fields");
        check(mode == textcodepage || utf8valid(data),
              "a reply to a UTF-8 client that is not UTF-8");
    }
    checkwriterview(bytes, size);
    return 0;
}
