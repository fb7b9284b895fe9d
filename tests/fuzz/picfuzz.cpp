// picfuzz.cpp - the picture command's reader and copy over any file contents
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "commands/piccmd.h"
#include "fuzzfile.h"
#include "platform/fileio.h"
#include "text/clienttext.h"

static char scratch[4096];
static char base[4200];

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratchname(scratch, sizeof scratch, "picfuzz");
    snprintf(base, sizeof base, "%s-cover", scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (!putfile(scratch, bytes, size))
        return 0;
    constexpr size_t buffersize = 900;
    static char data[buffersize + 1];
    memset(data, 0x5A, sizeof data);
    // the names are short: a scratch file's under TMPDIR
    size_t n = strlen(scratch), m = strlen(base);
    if (n + m + 2 > buffersize)
        return 0;
    memcpy(data, scratch, n);
    data[n] = 1;
    memcpy(data + n + 1, base, m + 1);
    piccommand(data, textutf8);
    check(data[buffersize] == 0x5A && memchr(data, 0, buffersize), "reply overran data");
    if (strncmp(data, "E:", 2) == 0)
        return 0;
    // the name, the type, the size, the picture type; the file holds size bytes
    char *sep = strchr(data, 1);
    check(sep != NULL, "a reply without its fields");
    *sep = 0;
    std::string written;
    check(getfile(data, &written), "the reply names no file");
    char *count = strchr(sep + 1, 1);
    check(count != NULL, "a reply without its size");
    check(strtoull(count + 1, NULL, 10) == written.size(), "the size is not the file's");
    check(written.size() <= size, "a picture larger than the file it came from");
    rawremove(plainpath(data));
    return 0;
}
