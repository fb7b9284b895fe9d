// tagsfuzz.cpp - the ID3v2 reader and the tags command over any file contents
#include <stdint.h>
#include <string.h>

#include "commands/tagscmd.h"
#include "fuzzfile.h"
#include "text/clienttext.h"

static char scratch[4096];
static const textmode modes[] = {textcodepage, textutf8};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "tagsfuzz");
    return 0;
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
        check(separators == 7, "a reply without exactly eight fields");
        check(mode == textcodepage || utf8valid(data),
              "a reply to a UTF-8 client that is not UTF-8");
    }
    return 0;
}
