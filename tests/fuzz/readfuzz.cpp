// readfuzz.cpp - the reader, the read command and the writer over any file contents
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "commands/readcmd.h"
#include "fuzzfile.h"
#include "tag/reader.h"
#include "tag/writer.h"

static char scratch[4096];
static const textmode modes[] = {textcodepage, textutf8};

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "readfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (!putfile(scratch, bytes, size))
        return 0;

    // the reply fits what the command promises, and to a UTF-8 client is
    // valid UTF-8 whatever the file holds
    static char data[1024];
    taginfo tag;
    tagstatus found = readtag(plainpath(scratch), tag);
    for (textmode mode : modes) {
        memset(data, 0x5A, sizeof data);
        strcpy(data, scratch);
        readcommand(data, mode);
        size_t len = strnlen(data, sizeof data);
        check(len <= static_cast<size_t>(readreplymax(mode)), "reply longer than promised");
        check(mode == textcodepage || utf8valid(data), "a UTF-8 reply that is not UTF-8");
        check((found == tagfound) == (strcmp(data, "E:NO_TAG") != 0), "reply and reader disagree");
        int separators = 0;
        for (const char *at = data; *at; at++)
            separators += *at == fieldseparator;
        check(found != tagfound || separators == 6, "a tag's reply without exactly seven fields");
    }

    // a write keeps every byte before the block and leaves one block
    taginfo tagged;
    memset(&tagged, 0, sizeof tagged);
    memcpy(tagged.title, "fuzz", 4);
    check(writetag(plainpath(scratch), tagged, true) == writedone, "write failed");
    std::string back;
    check(getfile(scratch, &back), "file gone");
    size_t kept = found == tagfound ? size - 128 : size;
    check(back.size() == kept + 128, "size after write");
    check(memcmp(back.data(), bytes, kept) == 0, "bytes before the block changed");
    char album[albumwidth];
    memcpy(album, tag.album, sizeof album);
    check(readtag(plainpath(scratch), tag) == tagfound && strcmp(tag.title, "fuzz") == 0,
          "written tag not found");
    check(found != tagfound || memcmp(album, tag.album, sizeof album) == 0,
          "the album was not kept");
    return 0;
}
