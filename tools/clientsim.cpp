// tavhost.cpp - loads a plug-in DLL the way the mIRC client does and runs
// command lines against it, printing each result code and reply.
//
//   tavhost <dll> [line ...]     runs the lines given, or those on stdin
//
// A line is "<export> <data>": the export is looked up by its exact name
// and called with the client's six-argument signature and a 900-byte data
// buffer followed by guard bytes. "\x{NN}" in a line stands for the byte
// NN. Lines starting with ':' drive the module's life and the tests:
//   :open              LoadLibraryA only (no LoadDll)
//   :loaddll [null]    LoadDll with the client's load record, or NULL
//   :unloaddll N       UnloadDll(N)
//   :free              FreeLibrary
//   :section           whether the named section "mIRC" exists
//   :junk on|off       junk in the five arguments besides data, or nulls (the default)
//   :lock PATH         open PATH without sharing until :unlock
//   :unlock
//   :random SEED N     N random lines of up to 899 bytes to mp3read and mp3set
//   :benchread PATH N  N reads through mp3read, then N bare Win32 reads
// At the start the DLL is loaded and LoadDll called; at the end, if still
// loaded, UnloadDll(0) and FreeLibrary, as the client does on /dll -u.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace
{

// The client's load record (mVersion: low word major, high word minor).
struct loadinfo {
    DWORD mVersion;
    HWND mHwnd;
    BOOL mKeep;
    BOOL mUnicode;
    DWORD mBeta;
    DWORD mBytes;
};

constexpr int datasize = 900; // the floor every version of the client gives
constexpr int guardsize = 64;
constexpr unsigned char guardbyte = 0xA5;
constexpr unsigned char fillbyte = 0xCC;

struct host {
    const char *dllpath;
    HMODULE dll;
    bool junk;
    HANDLE lock;
    loadinfo info;
    unsigned char buffer[datasize + guardsize];
};

// Calls fn with n 32-bit arguments under the standard convention and
// reports in *leftover how many bytes of arguments the callee left on the
// stack: 0 for a correct stdcall function.
int callstdcall(void *fn, const DWORD *args, int n, int *leftover)
{
    int result, delta;
    asm volatile("mov %%esp, %%esi\n\t"
                 "mov %[n], %%ecx\n"
                 "1:\n\t"
                 "test %%ecx, %%ecx\n\t"
                 "jz 2f\n\t"
                 "pushl -4(%[args],%%ecx,4)\n\t"
                 "dec %%ecx\n\t"
                 "jmp 1b\n"
                 "2:\n\t"
                 "call *%[fn]\n\t"
                 "mov %%esi, %%edx\n\t"
                 "sub %%esp, %%edx\n\t"
                 "mov %%esi, %%esp\n\t"
                 : "=a"(result), "=d"(delta)
                 : [fn] "b"(fn), [args] "D"(args), [n] "m"(n)
                 : "ecx", "esi", "memory", "cc");
    *leftover = delta;
    return result;
}

void printescaped(const unsigned char *text)
{
    for (; *text; text++) {
        if (*text == 1)
            fputs("^A", stdout);
        else if (*text == '\\')
            fputs("\\\\", stdout);
        else if (*text < 0x20 || *text >= 0x7f)
            printf("\\x{%02X}", *text);
        else
            putchar(*text);
    }
}

// Decodes "\x{NN}" in place; returns the length.
int unescape(char *line)
{
    char *out = line;
    for (char *in = line; *in;) {
        if (in[0] == '\\' && in[1] == 'x' && in[2] == '{' && in[3] && in[4] && in[5] == '}') {
            char hex[3] = {in[3], in[4], 0};
            *out++ = static_cast<char>(strtoul(hex, NULL, 16));
            in += 6;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
    return static_cast<int>(out - line);
}

void opendll(host &h)
{
    if (!h.dll)
        h.dll = LoadLibraryA(h.dllpath);
    printf(":open %s\n", h.dll ? "ok" : "failed");
}

void loaddll(host &h, bool null)
{
    void *fn = h.dll ? reinterpret_cast<void *>(GetProcAddress(h.dll, "LoadDll")) : NULL;
    if (!fn) {
        puts(":loaddll missing");
        return;
    }
    DWORD arg = null ? 0 : reinterpret_cast<DWORD>(&h.info);
    int leftover;
    callstdcall(fn, &arg, 1, &leftover);
    printf(":loaddll stack=%d\n", leftover);
}

int unloaddll(host &h, int n, bool quiet)
{
    void *fn = h.dll ? reinterpret_cast<void *>(GetProcAddress(h.dll, "UnloadDll")) : NULL;
    if (!fn) {
        puts(":unloaddll missing");
        return -1;
    }
    DWORD arg = static_cast<DWORD>(n);
    int leftover;
    int rc = callstdcall(fn, &arg, 1, &leftover);
    if (!quiet)
        printf(":unloaddll %d = %d stack=%d\n", n, rc, leftover);
    return rc;
}

// Runs one command export on text; returns its result, or -1 if the export
// is missing. *guardok and *leftover report the buffer guard and the stack.
int runcommand(host &h, const char *name, const char *text, int len, bool *guardok, bool *tailok,
               int *leftover)
{
    *guardok = *tailok = true;
    *leftover = 0;
    void *fn = h.dll ? reinterpret_cast<void *>(GetProcAddress(h.dll, name)) : NULL;
    if (!fn)
        return -1;
    memset(h.buffer, fillbyte, datasize);
    memset(h.buffer + datasize, guardbyte, guardsize);
    if (len > datasize - 1)
        len = datasize - 1;
    memcpy(h.buffer, text, len);
    h.buffer[len] = 0;
    unsigned char before[datasize];
    memcpy(before, h.buffer, datasize);

    static char parms[datasize];
    DWORD args[6] = {0, 0, reinterpret_cast<DWORD>(h.buffer), 0, 0, 0};
    if (h.junk) {
        args[0] = 0xDEADBEEF;
        args[1] = 0xFFFFFFFF;
        args[3] = reinterpret_cast<DWORD>(parms);
        args[4] = 0x7FFFFFFF;
        args[5] = 0x80000000;
    }
    int rc = callstdcall(fn, args, 6, leftover);

    *guardok = true;
    for (int i = datasize; i < datasize + guardsize; i++)
        if (h.buffer[i] != guardbyte)
            *guardok = false;
    size_t replylen = strnlen(reinterpret_cast<char *>(h.buffer), datasize);
    *tailok = replylen < datasize &&
              memcmp(h.buffer + replylen + 1, before + replylen + 1, datasize - replylen - 1) == 0;
    return rc;
}

void command(host &h, char *line)
{
    char *space = strchr(line, ' ');
    char *text = space ? space + 1 : line + strlen(line);
    if (space)
        *space = 0;
    int len = unescape(text);
    bool guardok, tailok;
    int leftover;
    int rc = runcommand(h, line, text, len, &guardok, &tailok, &leftover);
    if (!h.dll || !GetProcAddress(h.dll, line)) {
        printf("%s missing\n", line);
        return;
    }
    printf("%s = %d ", line, rc);
    printescaped(h.buffer);
    printf("%s%s", guardok ? "" : " [guard broken]", tailok ? "" : " [tail changed]");
    if (leftover)
        printf(" [stack %d]", leftover);
    putchar('\n');
}

void lockfile(host &h, const char *path)
{
    if (h.lock != INVALID_HANDLE_VALUE)
        CloseHandle(h.lock);
    h.lock = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    printf(":lock %s\n", h.lock != INVALID_HANDLE_VALUE ? "ok" : "failed");
}

// Lines made to reach every path of both commands: keywords, runs of
// spaces, long values, separator and high bytes, up to 899 bytes.
void randomlines(host &h, unsigned seed, int count)
{
    static const char *const words[] = {"title",   "track", "artist",      "year",   "genre",
                                        "comment", "set",   "artis",       "settle", "Title",
                                        "",        "-",     "999999999999"};
    srand(seed);
    static char line[datasize];
    int bad = 0, broken = 0, calls = 0;
    for (int i = 0; i < count; i++) {
        int len = 0;
        const char *word = words[rand() % (sizeof words / sizeof *words)];
        int maxlen = rand() % 4 == 0 ? datasize - 1 : 1 + rand() % 80;
        len = static_cast<int>(strlen(word));
        memcpy(line, word, len);
        while (len < maxlen && rand() % 64) {
            int kind = rand() % 8;
            line[len++] = kind < 2 ? ' ' : kind == 2 ? 1 : static_cast<char>(1 + rand() % 255);
        }
        line[len] = 0;
        static const char *const commands[] = {"mp3set", "mp3read"};
        for (const char *name : commands) {
            bool guardok, tailok;
            int leftover;
            int rc = runcommand(h, name, line, len, &guardok, &tailok, &leftover);
            calls++;
            bad += rc != 3 || leftover != 0;
            broken += !guardok;
        }
    }
    printf(":random calls=%d badresult=%d guardbroken=%d\n", calls, bad, broken);
}

// The bare Win32 limit of a read: open, position, read 128 bytes, close.
bool barelyread(const char *path)
{
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER move, pos;
    move.QuadPart = -128;
    char block[128];
    DWORD got = 0;
    bool ok = f != INVALID_HANDLE_VALUE && SetFilePointerEx(f, move, &pos, FILE_END) &&
              ReadFile(f, block, 128, &got, NULL) && got == 128;
    CloseHandle(f);
    return ok;
}

// Times count reads through mp3read against count bare reads, in rounds
// that alternate the two so that the machine's drift falls on both alike.
void benchread(host &h, const char *path, int count)
{
    const int rounds = 20;
    LARGE_INTEGER freq, t0, t1, t2;
    QueryPerformanceFrequency(&freq);
    long long cmdticks = 0, bareticks = 0;
    int fails = 0, len = static_cast<int>(strlen(path));
    bool guardok, tailok;
    int leftover;
    for (int r = 0; r < rounds; r++) {
        QueryPerformanceCounter(&t0);
        for (int i = 0; i < count / rounds; i++)
            if (runcommand(h, "mp3read", path, len, &guardok, &tailok, &leftover) != 3 ||
                h.buffer[0] == 'E')
                fails++;
        QueryPerformanceCounter(&t1);
        for (int i = 0; i < count / rounds; i++)
            fails += !barelyread(path);
        QueryPerformanceCounter(&t2);
        cmdticks += t1.QuadPart - t0.QuadPart;
        bareticks += t2.QuadPart - t1.QuadPart;
    }
    int n = count / rounds * rounds;
    double cmd = double(cmdticks) * 1e9 / freq.QuadPart / n;
    double bare = double(bareticks) * 1e9 / freq.QuadPart / n;
    printf(":benchread n=%d mp3read=%.0fns bare=%.0fns ratio=%.3f fails=%d\n", n, cmd, bare,
           cmd / bare, fails);
}

void directive(host &h, char *line)
{
    char arg[datasize] = "";
    int n = 0, count = 0;
    if (sscanf(line, ":unloaddll %d", &n) == 1)
        unloaddll(h, n, false);
    else if (!strcmp(line, ":open"))
        opendll(h);
    else if (!strncmp(line, ":loaddll", 8))
        loaddll(h, strstr(line, "null") != NULL);
    else if (!strcmp(line, ":free")) {
        printf(":free %s\n", h.dll && FreeLibrary(h.dll) ? "ok" : "failed");
        h.dll = NULL;
    } else if (!strcmp(line, ":section")) {
        HANDLE s = OpenFileMappingA(FILE_MAP_READ, FALSE, "mIRC");
        printf(":section %s\n", s ? "present" : "absent");
        if (s)
            CloseHandle(s);
    } else if (!strncmp(line, ":junk", 5)) {
        h.junk = strstr(line, "on") != NULL;
        printf(":junk %s\n", h.junk ? "on" : "off");
    } else if (!strncmp(line, ":lock ", 6)) {
        unescape(line + 6);
        lockfile(h, line + 6);
    } else if (!strcmp(line, ":unlock")) {
        if (h.lock != INVALID_HANDLE_VALUE)
            CloseHandle(h.lock);
        h.lock = INVALID_HANDLE_VALUE;
        puts(":unlock");
    } else if (sscanf(line, ":random %d %d", &n, &count) == 2) {
        randomlines(h, static_cast<unsigned>(n), count);
    } else if (sscanf(line, ":benchread %899s %d", arg, &n) == 2) {
        unescape(arg);
        benchread(h, arg, n);
    } else {
        printf("%s unknown\n", line);
    }
}

void runline(host &h, char *line)
{
    size_t len = strlen(line);
    while (len && (line[len - 1] == '\n' || line[len - 1] == '\r'))
        line[--len] = 0;
    if (line[0] == ':')
        directive(h, line);
    else if (line[0] && line[0] != '#')
        command(h, line);
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: tavhost <dll> [line ...]   (lines from stdin when none are given)\n", stderr);
        return 2;
    }
    static host h;
    h.dllpath = argv[1];
    h.lock = INVALID_HANDLE_VALUE;
    h.info.mVersion = 7 | (64 << 16);
    h.info.mKeep = TRUE;
    h.info.mBytes = datasize;
    opendll(h);
    if (!h.dll)
        return 1;
    loaddll(h, false);
    static char line[16384];
    if (argc > 2) {
        for (int i = 2; i < argc; i++) {
            strncpy(line, argv[i], sizeof line - 1);
            runline(h, line);
        }
    } else {
        while (fgets(line, sizeof line, stdin))
            runline(h, line);
    }
    if (h.dll) {
        unloaddll(h, 0, false);
        FreeLibrary(h.dll);
    }
    return 0;
}
