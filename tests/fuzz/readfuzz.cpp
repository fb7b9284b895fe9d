// readfuzz.cpp - the reader, the read command and the writer over any file contents
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "commands/readcmd.h"
#include "fuzzfile.h"
#include "tag/reader.h"
#include "tag/writer.h"

static char scratch[4096];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "readfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (!putfile(scratch, bytes, size))
        return 0;

    // the reply must fit the 156 bytes the command promises
    static char data[1024];
    memset(data, 0x5A, sizeof data);
    strcpy(data, scratch);
    readcommand(data);
    size_t len = strnlen(data, sizeof data);
    check(len <= 155, "reply longer than 155 characters");
    taginfo tag;
    int found = readtag(scratch, pathcodepage, tag);
    check((found == 1) == (strcmp(data, "E:NO_TAG") != 0), "reply and reader disagree");

    // a write keeps every byte before the block and leaves one block
    taginfo tagged;
    memset(&tagged, 0, sizeof tagged);
    memcpy(tagged.title, "fuzz", 4);
    check(writetag(scratch, pathcodepage, tagged) == 1, "write failed");
    struct stat st;
    check(stat(scratch, &st) == 0, "file gone");
    size_t kept = found == 1 ? size - 128 : size;
    check(static_cast<size_t>(st.st_size) == kept + 128, "size after write");
    FILE *back = fopen(scratch, "rb");
    static uint8_t after[1 << 20];
    size_t got = back ? fread(after, 1, sizeof after, back) : 0;
    if (back)
        fclose(back);
    check(got == kept + 128 || got == sizeof after, "short read back");
    check(memcmp(after, bytes, kept < got ? kept : got) == 0, "bytes before the block changed");
    check(readtag(scratch, pathcodepage, tag) == 1 && strcmp(tag.title, "fuzz") == 0,
          "written tag not found");
    return 0;
}
