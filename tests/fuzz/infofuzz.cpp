// infofuzz.cpp - the frame walk, the Xing, Info, LAME and VBRI headers and the tags at the
// end, through the info command, over any file contents
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "commands/infocmd.h"
#include "fuzzfile.h"
#include "text/clienttext.h"

static char scratch[4096];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "infofuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (!putfile(scratch, bytes, size))
        return 0;
    constexpr size_t buffersize = 900;
    static char data[buffersize + 1];
    memset(data, 0x5A, sizeof data);
    strcpy(data, scratch);
    infocommand(data, textutf8);
    check(data[buffersize] == 0x5A && strlen(data) <= 80, "reply overran its bound");
    if (strcmp(data, "E:NO_AUDIO") == 0)
        return 0;
    int separators = 0;
    for (const char *c = data; *c; c++)
        separators += *c == 1;
    check(separators == 6, "a reply without exactly seven fields");
    long long ms = strtoll(data, NULL, 10);
    check(ms >= 0, "a negative length");
    return 0;
}
