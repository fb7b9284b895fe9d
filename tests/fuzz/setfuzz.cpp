// setfuzz.cpp - the set command over any lines, several calls against one pending tag
//
// The first byte of the input picks the client: odd speaks UTF-8, even the
// code page. The rest is split at newlines into command lines of up to
// 10239 bytes, the most the client's largest buffer holds. A line that would write a tag
// (or load or remove one) has its path replaced by a scratch file, so the
// fuzzer never touches anything else.
#include <stdint.h>
#include <string.h>

#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "fuzzfile.h"
#include "tag/reader.h"

namespace
{

constexpr size_t buffersize = 10240;
char scratch[4096];

bool terminated(const char *field, size_t width)
{
    return memchr(field, 0, width) != NULL;
}

void runline(const char *line, size_t len, textmode mode)
{
    static char data[buffersize + 1];
    if (len > buffersize - 1)
        len = buffersize - 1;
    memcpy(data, line, len);
    data[len] = 0;
    // the fuzzer's own reading of the line, not the command's keycmp
    bool writes = strncmp(data, "set", 3) == 0 || strncmp(data, "save", 4) == 0;
    bool touches = writes || strncmp(data, "load", 4) == 0 || strncmp(data, "remove", 6) == 0;
    if (touches) {
        char *space = strchr(data, ' ');
        if (space && space - data + 1 + strlen(scratch) < buffersize)
            strcpy(space + 1, scratch);
    }
    static char sent[buffersize];
    strcpy(sent, data);
    data[buffersize] = 0x5A;
    setcommand(data, mode);
    check(data[buffersize] == 0x5A && memchr(data, 0, buffersize), "reply overran data");
    // every reply of a command to a UTF-8 client is UTF-8; an unknown
    // line comes back as it was sent
    check(mode == textcodepage || utf8valid(data) || strcmp(data, sent) == 0,
          "a reply to a UTF-8 client that is not UTF-8");
    check(terminated(pendingtag.title, titlewidth) && terminated(pendingtag.artist, artistwidth) &&
              terminated(pendingtag.album, albumwidth) && terminated(pendingtag.year, yearwidth) &&
              terminated(pendingtag.comment, commentwidth),
          "a field lost its zero byte");
    check(strlen(data) <= static_cast<size_t>(readreplymax(textutf8)),
          "a reply longer than the longest a command gives");
    if (writes && strcmp(data, "S:DONE") == 0) {
        // an album not given is the one the replaced block had
        taginfo back;
        check(readtag(plainpath(scratch), back) == tagfound, "the written tag does not read");
        if (!(pendinggiven & givenalbum))
            memcpy(back.album, pendingtag.album, sizeof back.album);
        check(memcmp(&back, &pendingtag, sizeof back) == 0,
              "the written tag does not read back as the pending tag");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "setfuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // every run starts from a file of some audio and no tag
    if (!putfile(scratch, "\xff\xfb\x90\x64 audio", 10))
        return 0;
    if (size == 0)
        return 0;
    textmode mode = bytes[0] & 1 ? textutf8 : textcodepage;
    const char *text = reinterpret_cast<const char *>(bytes) + 1;
    size--;
    size_t start = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || text[i] == '\n') {
            runline(text + start, i - start, mode);
            start = i + 1;
        }
    }
    return 0;
}
