// setfuzz.cpp - the set command over any lines, several calls against one pending tag,
// and the edit command over lines that begin with "edit"
//
// The first byte of the input picks the client: odd speaks UTF-8, even the
// code page. The rest is split at newlines into command lines of up to
// 10239 bytes, the most the client's largest buffer holds. A line that would write a tag
// (or load or remove one) has its path replaced by a scratch file, so the
// fuzzer never touches anything else.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "commands/editcmd.h"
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

// Whether this run's file began with the ID3v2 tag, whose picture a save
// must keep byte for byte.
bool startedwithv2;
const char picture[] = "APIC\0\0\0\6\0\0\0p\0\3\0x";

// True if the scratch file still holds the audio whole, after an ID3v2 tag
// where it begins with one, and the picture of a tag it began with.
bool audiokept()
{
    static const char audio[] = "\xff\xfb\x90\x64 audio";
    std::string all;
    if (!getfile(scratch, &all))
        return false;
    size_t n = all.size(), at = 0;
    const unsigned char *b = reinterpret_cast<const unsigned char *>(all.data());
    if (n >= 10 && memcmp(b, "ID3", 3) == 0)
        at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
    if (startedwithv2 && !memmem(b, at < n ? at : n, picture, sizeof picture - 1))
        return false;
    return at + sizeof audio - 1 <= n && memcmp(b + at, audio, sizeof audio - 1) == 0;
}

// An edit of the scratch file: the line's parts after "edit", each after 0x01. It never
// touches the module's pending tag, and a written file keeps its audio.
void runedit(const char *line, size_t len, textmode mode)
{
    static char data[buffersize + 1];
    size_t n = strlen(scratch);
    line += 4;
    len -= 4;
    // the separator after the keyword, where the line has one, is the path's
    if (len > 0 && line[0] == 1) {
        line++;
        len--;
    }
    if (n + 1 + len > buffersize - 1)
        len = buffersize - 2 - n;
    memcpy(data, scratch, n);
    data[n] = 1;
    memcpy(data + n + 1, line, len);
    data[n + 1 + len] = 0;
    taginfo before = pendingtag;
    unsigned given = pendinggiven, kept = pendingkept;
    data[buffersize] = 0x5A;
    editcommand(data, mode);
    check(data[buffersize] == 0x5A && memchr(data, 0, buffersize), "reply overran data");
    check(memcmp(&before, &pendingtag, sizeof before) == 0 && given == pendinggiven &&
              kept == pendingkept,
          "an edit changed the module's pending tag");
    if (strcmp(data, "S:DONE") == 0)
        check(audiokept(), "an edit lost the audio or the picture");
}

void runline(const char *line, size_t len, textmode mode)
{
    static char data[buffersize + 1];
    if (len > buffersize - 1)
        len = buffersize - 1;
    if (len >= 4 && memcmp(line, "edit", 4) == 0) {
        runedit(line, len, mode);
        return;
    }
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
    // a save writes no block into a file with an ID3v2 tag and none
    taginfo before;
    std::string was;
    bool nonew = strncmp(data, "save", 4) == 0 && getfile(scratch, &was) && was.size() >= 3 &&
                 memcmp(was.data(), "ID3", 3) == 0 &&
                 readtag(plainpath(scratch), before) == tagabsent;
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
    // a load of a file with an ID3v2 tag and no block replies as the tags
    // command does, which fits the smallest buffer; an unknown keyword leaves
    // the line as it was; every other reply is a field's, a word or a read's
    bool loads = strncmp(sent, "load", 4) == 0;
    check(strcmp(data, sent) == 0 ||
              strlen(data) < (loads ? 900 : static_cast<size_t>(readreplymax(textutf8)) + 1),
          "a reply longer than the longest a command gives");
    if (writes && strcmp(data, "S:DONE") == 0 && nonew) {
        check(audiokept(), "a write lost the audio or the picture");
        check(readtag(plainpath(scratch), before) == tagabsent, "a save added a block");
    } else if (writes && strcmp(data, "S:DONE") == 0) {
        check(audiokept(), "a write lost the audio or the picture");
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

// An ID3v2.3 tag of a title, a picture and a comment, with a little padding,
// before the audio: a save writes it in place, or the file anew.
static const char v2file[] = "ID3\3\0\0\0\0\0\x3c"
                             "TIT2\0\0\0\4\0\0\0Old"
                             "APIC\0\0\0\6\0\0\0p\0\3\0x" // the picture, as below
                             "COMM\0\0\0\6\0\0\0eng\0c"
                             "\0\0\0\0\0\0\0\0\0\0\0\0\0\0" // 14 bytes of padding: 60 in all
                             "\xff\xfb\x90\x64 audio";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size == 0)
        return 0;
    // every run starts from a file of some audio, and with the second bit of
    // the first byte an ID3v2 tag before it; no ID3v1 block
    bool v2 = bytes[0] & 2;
    startedwithv2 = v2;
    if (!(v2 ? putfile(scratch, v2file, sizeof v2file - 1)
             : putfile(scratch, "\xff\xfb\x90\x64 audio", 10)))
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
