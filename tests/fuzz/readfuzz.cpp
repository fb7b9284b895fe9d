// readfuzz.cpp - the reader, the read command and the writer over any file contents
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/readcmd.h"
#include "tag/reader.h"
#include "tag/writer.h"

namespace
{

char scratch[4096];

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "broken: %s\n", what);
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // under TMPDIR, so that each run keeps its scratch file to itself
    const char *tmp = getenv("TMPDIR");
    snprintf(scratch, sizeof scratch, "%s/tavisk-readfuzz-%d.mp3", tmp && *tmp ? tmp : "/tmp",
             static_cast<int>(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    FILE *f = fopen(scratch, "wb");
    if (!f)
        return 0;
    fwrite(bytes, 1, size, f);
    fclose(f);

    // the reply must fit the 156 bytes the command promises
    static char data[1024];
    memset(data, 0x5A, sizeof data);
    strcpy(data, scratch);
    readcommand(data);
    size_t len = strnlen(data, sizeof data);
    check(len <= 155, "reply longer than 155 characters");
    taginfo tag;
    int found = readtag(scratch, tag);
    check((found == 1) == (strcmp(data, "E:NO_TAG") != 0), "reply and reader disagree");

    // a write keeps every byte before the block and leaves one block
    taginfo tagged;
    memset(&tagged, 0, sizeof tagged);
    memcpy(tagged.title, "fuzz", 4);
    check(writetag(scratch, tagged) == 1, "write failed");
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
    check(readtag(scratch, tag) == 1 && strcmp(tag.title, "fuzz") == 0, "written tag not found");
    return 0;
}
