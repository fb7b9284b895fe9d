// clientsim.cpp - plays the mIRC client for a plug-in DLL: loads it as the
// client does and runs command lines against it, printing each result.
//
//   clientsim <dll> [line ...]     runs the lines given, or those on stdin
//
// A line is "<export> <data>": the export is looked up by its exact name
// and called with the client's six-argument signature and a 900-byte data
// buffer followed by guard bytes. "\x{NN}" in a line stands for the byte
// NN. Each call prints "<export> = <result> <flags> <data>", where flags is
// "ok", or what went wrong joined by commas ("guard": bytes past the buffer
// changed; "tail": bytes past the reply's zero changed; "stackN": N bytes of
// arguments left on the stack), and data is the reply with the byte 0x01 as
// ^A, a backslash as \\ and other bytes outside printable ASCII as \x{NN}.
// Lines starting with ':' drive the module's life and the tests (a directive
// with an argument it does not take, or without one it needs, is unknown):
//   :open                 LoadLibraryA only (no LoadDll)
//   :loaddll [VERSION]    LoadDll with the load record of client VERSION
//                         (major.minor; 7.64 when none is given); VERSION
//                         followed by "u" hands the record with mUnicode TRUE
//   :loaddll null         LoadDll with NULL
//   :unloaddll N          UnloadDll(N)
//   :free                 FreeLibrary
//   :section              whether the named section "mIRC" exists
//   :acp                  the system's ANSI code page
//   :version              the DLL's version resource: file version, product version,
//                         original file name
//   :tocp TEXT            each character of UTF-8 TEXT in the ANSI code page, as
//                         the DLL would store it, every byte as \x{NN} ("-" where
//                         it has no form)
//   :winnames             the DLL's CreateFileW refuses, as Windows does, names of
//                         MAX_PATH characters or more without the \\?\ prefix
//   :lastname             the last name the DLL gave CreateFileW since :winnames
//   :fault NAME [NTH [BYTES]]  the NTH call from now (1 when none is given) of the
//                         DLL's import NAME fails: ReadFile, WriteFile (moving BYTES
//                         first), SetFilePointerEx, SetEndOfFile, CloseHandle
//                         (closing first), FlushFileBuffers, ReplaceFileW; see
//                         importhooks.h
//   :handles              the handles the DLL has open, and its closes of handles
//                         it did not own
//   :usage                the process's handle count and private bytes
//   :junk on|off          junk in the five arguments besides data, or nulls (the default)
//   :lock PATH            open PATH without sharing, until :unlock
//   :lockwrite PATH       open PATH for writing, sharing reading and writing (a download)
//   :lockread PATH        open PATH for reading, sharing reading and writing (a player)
//   :unlock
//   :random SEED N        N random lines of up to 899 bytes to mp3read and mp3set
//   :thread K LINE<TAB>WANT  adds to thread K's stream (K 0 to 23) the command
//                         LINE and the reply WANT it must give (escaped alike);
//                         LINE "LoadDll" calls it with a 7.64 record, "UnloadDll N"
//                         calls it with N and WANT is its result
//   :go ROUNDS            starts every thread with a stream at the same moment,
//                         each running its stream ROUNDS times with a buffer of
//                         its own, and prints per thread the calls and the bad
//                         ones (wrong reply, result or flags), then forgets them
// The load record is placed against a page that cannot be read, sized as the
// client of that version makes it, so reading past it faults.
// At the start the DLL is loaded and LoadDll called as by a 7.64 client; at
// the end, if still loaded, UnloadDll(0) and FreeLibrary, as the client
// does on /dll -u.
#include <windows.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <psapi.h>

#include "clientcall.h"
#include "importhooks.h"
#include "lineescape.h"

namespace
{

struct host {
    const char *dllpath;
    HMODULE dll;
    bool hooked; // the DLL's imports go through importhooks
    bool junk;
    HANDLE lock;
    databuffer buffer;
};

void opendll(host &h)
{
    if (!h.dll) {
        h.dll = LoadLibraryA(h.dllpath);
        h.hooked = h.dll && hookimports(h.dll);
    }
    printf(":open %s\n", h.dll ? "ok" : "failed");
}

void *exportof(host &h, const char *name)
{
    return h.dll ? reinterpret_cast<void *>(GetProcAddress(h.dll, name)) : NULL;
}

// The size of the record a client of version major.minor hands LoadDll:
// before 7.0 it ends after mKeep, mBeta comes with 7.51 and mBytes with 7.64.
size_t recordsize(unsigned major, unsigned minor)
{
    if (major < 7)
        return offsetof(loadinfo, mUnicode);
    if (major == 7 && minor < 51)
        return offsetof(loadinfo, mBeta);
    if (major == 7 && minor < 64)
        return offsetof(loadinfo, mBytes);
    return sizeof(loadinfo);
}

// The record a client of version major.minor hands LoadDll: mKeep TRUE,
// mUnicode FALSE (the client's default), mBytes twice the buffer, as 7.64
// to 7.83 and AdiIRC report it. "null" hands NULL. 5.8 to 6.2 report their
// version wrong (a major of 0, 6.1 as 6.01): "0.0" and "6.01" play them.
void loaddll(host &h, const char *version)
{
    void *fn = exportof(h, "LoadDll");
    if (!fn) {
        puts(":loaddll missing");
        return;
    }
    unsigned major = 7, minor = 64;
    char unicode = 0;
    bool null = version && !strcmp(version, "null");
    if (version && !null &&
        (sscanf(version, "%u.%u%c", &major, &minor, &unicode) < 2 || (unicode && unicode != 'u'))) {
        printf(":loaddll %s unknown\n", version);
        return;
    }
    static unsigned char *pages;
    if (!pages) {
        pages = static_cast<unsigned char *>(
            VirtualAlloc(NULL, 2 * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old);
    }
    size_t size = recordsize(major, minor);
    memset(pages, 0, 4096);
    loadinfo full = {};
    full.mVersion = major | minor << 16;
    full.mKeep = TRUE;
    full.mUnicode = unicode == 'u';
    full.mBytes = 2 * datasize;
    // the record ends where the page that cannot be read begins
    loadinfo *record = reinterpret_cast<loadinfo *>(pages + 4096 - size);
    memcpy(record, &full, size);
    uintptr_t arg = null ? 0 : reinterpret_cast<uintptr_t>(record);
    int leftover;
    callstdcall(fn, &arg, 1, &leftover);
    loadinfo after = {};
    memcpy(&after, record, size);
    printf(":loaddll stack=%d keep=%d unicode=%d\n", leftover, after.mKeep, after.mUnicode);
}

void unloaddll(host &h, int n)
{
    void *fn = exportof(h, "UnloadDll");
    if (!fn) {
        puts(":unloaddll missing");
        return;
    }
    uintptr_t arg = static_cast<uintptr_t>(static_cast<DWORD>(n));
    int leftover;
    int rc = callstdcall(fn, &arg, 1, &leftover);
    printf(":unloaddll %d = %d stack=%d\n", n, rc, leftover);
}

callresult runcommand(host &h, void *fn, const char *text, int len)
{
    return runcall(h.buffer, h.junk, fn, text, len);
}

void printflags(const callresult &r)
{
    if (r.guardok && r.tailok && r.leftover == 0) {
        fputs("ok", stdout);
        return;
    }
    const char *sep = "";
    if (!r.guardok)
        fputs("guard", stdout), sep = ",";
    if (!r.tailok)
        printf("%stail", sep), sep = ",";
    if (r.leftover)
        printf("%sstack%d", sep, r.leftover);
}

void command(host &h, char *line)
{
    char *space = strchr(line, ' ');
    char *text = space ? space + 1 : line + strlen(line);
    if (space)
        *space = 0;
    int len = unescape(text);
    void *fn = exportof(h, line);
    if (!fn) {
        printf("%s missing\n", line);
        return;
    }
    callresult r = runcommand(h, fn, text, len);
    printf("%s = %d ", line, r.rc);
    printflags(r);
    putchar(' ');
    printescaped(h.buffer);
    putchar('\n');
}

void winnames(host &h)
{
    setwinnames(h.hooked);
    printf(":winnames %s\n", h.hooked ? "on" : "missing");
}

void printversion(host &h)
{
    static char info[8192];
    DWORD size = GetFileVersionInfoSizeA(h.dllpath, NULL);
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT len = 0;
    char *name = NULL;
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(h.dllpath, 0, size, info) ||
        !VerQueryValueA(info, "\\", reinterpret_cast<void **>(&fixed), &len) ||
        !VerQueryValueA(info, "\\StringFileInfo\\040904B0\\OriginalFilename",
                        reinterpret_cast<void **>(&name), &len)) {
        puts(":version missing");
        return;
    }
    DWORD parts[4] = {fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS,
                      fixed->dwProductVersionLS};
    printf(":version file=%u.%u.%u.%u product=%u.%u.%u.%u name=%s\n", HIWORD(parts[0]),
           LOWORD(parts[0]), HIWORD(parts[1]), LOWORD(parts[1]), HIWORD(parts[2]), LOWORD(parts[2]),
           HIWORD(parts[3]), LOWORD(parts[3]), name);
}

void tocp(const char *text)
{
    static wchar_t wide[datasize];
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, datasize);
    fputs(":tocp", stdout);
    for (int i = 0; i + 1 < n; i++) {
        int units = wide[i] >= 0xD800 && wide[i] <= 0xDBFF ? 2 : 1;
        char out[8];
        BOOL useddefault = FALSE;
        int got = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide + i, units, out,
                                      sizeof out, NULL, &useddefault);
        i += units - 1;
        if (got <= 0 || useddefault) {
            fputs(" -", stdout);
            continue;
        }
        putchar(' ');
        for (int k = 0; k < got; k++)
            printf("\\x{%02X}", static_cast<unsigned char>(out[k]));
    }
    putchar('\n');
}

void lockfile(host &h, const char *path, DWORD access, DWORD share, const char *what)
{
    if (h.lock != INVALID_HANDLE_VALUE)
        CloseHandle(h.lock);
    h.lock = CreateFileA(path, access, share, NULL, OPEN_EXISTING, 0, NULL);
    if (h.lock == INVALID_HANDLE_VALUE) {
        // a name outside the code page, as a UTF-8 test sends it
        wchar_t wide[MAX_PATH * 4];
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, MAX_PATH * 4))
            h.lock = CreateFileW(wide, access, share, NULL, OPEN_EXISTING, 0, NULL);
    }
    printf("%s %s\n", what, h.lock != INVALID_HANDLE_VALUE ? "ok" : "failed");
}

// Lines made to reach every path of both commands: keywords, runs of
// spaces, long values, separator and high bytes, up to 899 bytes.
void randomlines(host &h, unsigned seed, int count)
{
    static const char *const words[] = {"title",   "track", "artist",      "year",   "genre",
                                        "comment", "set",   "artis",       "settle", "Title",
                                        "",        "-",     "999999999999"};
    static const char *const commands[] = {"mp3set", "mp3read"};
    void *fns[2] = {exportof(h, commands[0]), exportof(h, commands[1])};
    if (!fns[0] || !fns[1]) {
        puts(":random missing");
        return;
    }
    srand(seed);
    static char line[datasize];
    int bad = 0, calls = 0;
    for (int i = 0; i < count; i++) {
        const char *word = words[rand() % (sizeof words / sizeof *words)];
        int maxlen = rand() % 4 == 0 ? datasize - 1 : 1 + rand() % 80;
        int len = static_cast<int>(strlen(word));
        memcpy(line, word, len);
        while (len < maxlen && rand() % 64) {
            int kind = rand() % 8;
            line[len++] = kind < 2 ? ' ' : kind == 2 ? 1 : static_cast<char>(1 + rand() % 255);
        }
        line[len] = 0;
        for (int c = 0; c < 2; c++) {
            callresult r = runcommand(h, fns[c], line, len);
            calls++;
            if (!r.ok() && bad++ == 0) {
                printf(":random first bad call: %s = %d ", commands[c], r.rc);
                printflags(r);
                putchar(' ');
                printescaped(reinterpret_cast<unsigned char *>(line));
                putchar('\n');
            }
        }
    }
    printf(":random calls=%d bad=%d\n", calls, bad);
}

// Calls made from several threads at once, as $dllcall makes them: each
// thread has its stream of calls, each call the reply it must give.
constexpr int threadmax = 24;
constexpr int streammax = 64;
// a worker thread's stack is smaller than the client's own
constexpr SIZE_T workerstack = 64 * 1024;

// What a stream's call is: a command, LoadDll with a 7.64 record of the
// thread's own, or UnloadDll with the number in text (its result is the reply).
enum callkind { commandcall, loadcall, unloadcall };

struct streamcall {
    callkind kind;
    void *fn;
    char name[32];
    char text[datasize];
    int len;
    char want[datasize];
};

struct caller {
    int count;
    streamcall calls[streammax];
    int rounds;
    HANDLE start;
    databuffer buffer;
    int done, bad;
    int badcall;
    callresult badresult;
    unsigned char badreply[datasize];
};
caller callers[threadmax];

// LoadDll or UnloadDll from a stream, with the reply as runcall gives one:
// nothing for LoadDll, the result for UnloadDll.
callresult lifecall(databuffer &buffer, const streamcall &call)
{
    loadinfo record = {};
    record.mVersion = 7 | 64 << 16;
    record.mKeep = TRUE;
    record.mBytes = 2 * datasize;
    uintptr_t arg = call.kind == loadcall
                        ? reinterpret_cast<uintptr_t>(&record)
                        : static_cast<uintptr_t>(static_cast<DWORD>(atoi(call.text)));
    callresult r = {returnsdata, true, true, 0};
    int rc = callstdcall(call.fn, &arg, 1, &r.leftover);
    if (call.kind == loadcall)
        buffer[0] = 0;
    else
        snprintf(reinterpret_cast<char *>(buffer), datasize, "%d", rc);
    return r;
}

DWORD WINAPI callerthread(void *arg)
{
    caller &c = *static_cast<caller *>(arg);
    WaitForSingleObject(c.start, INFINITE);
    for (int r = 0; r < c.rounds; r++) {
        for (int i = 0; i < c.count; i++) {
            const streamcall &call = c.calls[i];
            callresult res = call.kind == commandcall
                                 ? runcall(c.buffer, false, call.fn, call.text, call.len)
                                 : lifecall(c.buffer, call);
            c.done++;
            if (res.ok() && strcmp(reinterpret_cast<char *>(c.buffer), call.want) == 0)
                continue;
            if (c.bad++ == 0) {
                c.badcall = i;
                c.badresult = res;
                memcpy(c.badreply, c.buffer, datasize);
                c.badreply[datasize - 1] = 0;
            }
        }
    }
    return 0;
}

// ":thread K export data<TAB>want"
void addcall(host &h, char *arg)
{
    int k = -1, used = 0;
    char *tab = strchr(arg, '\t');
    if (sscanf(arg, "%d %n", &k, &used) != 1 || k < 0 || k >= threadmax || !tab || !used ||
        callers[k].count == streammax) {
        printf(":thread %s unknown\n", arg);
        return;
    }
    *tab = 0;
    char *line = arg + used, *space = strchr(line, ' ');
    streamcall &call = callers[k].calls[callers[k].count];
    const char *text = space ? space + 1 : line + strlen(line);
    int namelen = static_cast<int>(space ? space - line : strlen(line));
    if (namelen >= static_cast<int>(sizeof call.name)) {
        printf(":thread %d name too long\n", k);
        return;
    }
    memcpy(call.name, line, namelen);
    call.name[namelen] = 0;
    call.kind = !strcmp(call.name, "LoadDll")     ? loadcall
                : !strcmp(call.name, "UnloadDll") ? unloadcall
                                                  : commandcall;
    call.fn = exportof(h, call.name);
    if (!call.fn) {
        printf(":thread %d %s missing\n", k, call.name);
        return;
    }
    strncpy(call.text, text, datasize - 1);
    call.text[datasize - 1] = 0;
    call.len = unescape(call.text);
    strncpy(call.want, tab + 1, datasize - 1);
    call.want[datasize - 1] = 0;
    unescape(call.want);
    callers[k].count++;
}

void go(int rounds)
{
    HANDLE start = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE threads[threadmax];
    int ids[threadmax], n = 0;
    for (int k = 0; k < threadmax; k++) {
        caller &c = callers[k];
        if (!c.count)
            continue;
        c.rounds = rounds;
        c.start = start;
        c.done = c.bad = 0;
        threads[n] = CreateThread(NULL, workerstack, callerthread, &c,
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, NULL);
        ids[n++] = k;
    }
    SetEvent(start);
    WaitForMultipleObjects(n, threads, TRUE, INFINITE);
    for (int i = 0; i < n; i++) {
        CloseHandle(threads[i]);
        caller &c = callers[ids[i]];
        printf(":thread %d calls=%d bad=%d\n", ids[i], c.done, c.bad);
        if (c.bad) {
            const streamcall &call = c.calls[c.badcall];
            printf(":thread %d first bad: %s = %d ", ids[i], call.name, c.badresult.rc);
            printflags(c.badresult);
            putchar(' ');
            printescaped(c.badreply);
            fputs(" (wanted ", stdout);
            printescaped(reinterpret_cast<const unsigned char *>(call.want));
            puts(")");
        }
        c.count = 0;
    }
    CloseHandle(start);
}

void freedll(host &h, char *)
{
    printf(":free %s\n", h.dll && FreeLibrary(h.dll) ? "ok" : "failed");
    h.dll = NULL;
}

// ":fault NAME [NTH [BYTES]]"
void faultwith(host &h, char *arg)
{
    char name[32];
    int nth = 1, bytes = 0;
    int got = sscanf(arg, "%31s %d %d", name, &nth, &bytes);
    if (!h.hooked || got < 1 || nth < 1 || bytes < 0 || !setfault(name, nth, bytes)) {
        printf(":fault %s unknown\n", arg);
        return;
    }
    printf(":fault %s\n", arg);
}

// The handles this process holds, from the system's list of every handle:
// wine answers GetProcessHandleCount with 0. Returns -1 if the list fails.
long processhandles()
{
    struct entry {
        ULONG pid;
        BYTE type, flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct list {
        ULONG count;
        entry entries[1];
    };
    typedef LONG(WINAPI * querysysteminformation)(ULONG, PVOID, ULONG, PULONG);
    constexpr ULONG systemhandleinformation = 16;
    constexpr LONG lengthmismatch = static_cast<LONG>(0xC0000004);
    // through void *: the address GetProcAddress gives is of no one type
    auto query = reinterpret_cast<querysysteminformation>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    ULONG size = 1 << 20, got = 0;
    void *room = NULL;
    LONG status = lengthmismatch;
    while (query && status == lengthmismatch && size <= (1u << 28)) {
        VirtualFree(room, 0, MEM_RELEASE);
        room = VirtualAlloc(NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        status = room ? query(systemhandleinformation, room, size, &got) : -1;
        size *= 2;
    }
    long n = -1;
    if (room && status == 0) {
        const list *l = static_cast<const list *>(room);
        n = 0;
        for (ULONG i = 0; i < l->count; i++)
            n += l->entries[i].pid == GetCurrentProcessId();
    }
    VirtualFree(room, 0, MEM_RELEASE);
    return n;
}

// The process's handles and private bytes (PagefileUsage, which Windows
// gives as private bytes and wine fills), to tell a leak from a steady state.
void usage(host &, char *)
{
    PROCESS_MEMORY_COUNTERS mem = {};
    mem.cb = sizeof mem;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &mem, sizeof mem);
    printf(":usage handles=%ld private=%llu\n", processhandles(),
           static_cast<unsigned long long>(mem.PagefileUsage));
}

void section(host &, char *)
{
    HANDLE s = OpenFileMappingA(FILE_MAP_READ, FALSE, "mIRC");
    printf(":section %s\n", s ? "present" : "absent");
    if (s)
        CloseHandle(s);
}

void printacp(host &, char *)
{
    printf(":acp %u\n", GetACP());
}

void junk(host &h, char *arg)
{
    if (strcmp(arg, "on") != 0 && strcmp(arg, "off") != 0) {
        printf(":junk %s unknown\n", arg);
        return;
    }
    h.junk = !strcmp(arg, "on");
    printf(":junk %s\n", arg);
}

void lock(host &h, char *arg)
{
    unescape(arg);
    lockfile(h, arg, GENERIC_READ | GENERIC_WRITE, 0, ":lock");
}

void lockwrite(host &h, char *arg)
{
    unescape(arg);
    lockfile(h, arg, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, ":lockwrite");
}

void lockread(host &h, char *arg)
{
    unescape(arg);
    lockfile(h, arg, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, ":lockread");
}

void unlock(host &h, char *)
{
    if (h.lock != INVALID_HANDLE_VALUE)
        CloseHandle(h.lock);
    h.lock = INVALID_HANDLE_VALUE;
    puts(":unlock");
}

void unloadwith(host &h, char *arg)
{
    int n;
    if (sscanf(arg, "%d", &n) == 1)
        unloaddll(h, n);
    else
        printf(":unloaddll %s unknown\n", arg);
}

void loadwith(host &h, char *arg)
{
    loaddll(h, *arg ? arg : NULL);
}

void tocpof(host &, char *arg)
{
    unescape(arg);
    tocp(arg);
}

void gowith(host &, char *arg)
{
    int rounds;
    if (sscanf(arg, "%d", &rounds) == 1)
        go(rounds);
    else
        printf(":go %s unknown\n", arg);
}

void randomwith(host &h, char *arg)
{
    unsigned seed;
    int count;
    if (sscanf(arg, "%u %d", &seed, &count) == 2)
        randomlines(h, seed, count);
    else
        printf(":random %s unknown\n", arg);
}

// Each directive, whether it takes an argument, and what runs it with the
// text after its name and one space ("" when there is none).
enum argument { noargument, needsargument, mayargument };
const struct {
    const char *name;
    argument takes;
    void (*run)(host &h, char *arg);
} directives[] = {
    {":open", noargument, [](host &h, char *) { opendll(h); }},
    {":loaddll", mayargument, loadwith},
    {":unloaddll", needsargument, unloadwith},
    {":free", noargument, freedll},
    {":section", noargument, section},
    {":acp", noargument, printacp},
    {":version", noargument, [](host &h, char *) { printversion(h); }},
    {":tocp", needsargument, tocpof},
    {":winnames", noargument, [](host &h, char *) { winnames(h); }},
    {":lastname", noargument, [](host &, char *) { printlastname(); }},
    {":fault", needsargument, faultwith},
    {":handles", noargument, [](host &, char *) { printhandles(); }},
    {":usage", noargument, usage},
    {":junk", needsargument, junk},
    {":lock", needsargument, lock},
    {":lockwrite", needsargument, lockwrite},
    {":lockread", needsargument, lockread},
    {":unlock", noargument, unlock},
    {":random", needsargument, randomwith},
    {":thread", needsargument, addcall},
    {":go", needsargument, gowith},
};

void directive(host &h, char *line)
{
    char *space = strchr(line, ' ');
    size_t namelen = space ? static_cast<size_t>(space - line) : strlen(line);
    char *arg = space ? space + 1 : line + namelen;
    for (const auto &d : directives) {
        if (strlen(d.name) != namelen || strncmp(line, d.name, namelen) != 0)
            continue;
        if ((d.takes == noargument && *arg) || (d.takes == needsargument && !*arg))
            break;
        d.run(h, arg);
        return;
    }
    printf("%s unknown\n", line);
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
        fputs("usage: clientsim <dll> [line ...]   (lines from stdin when none are given)\n",
              stderr);
        return 2;
    }
    static host h;
    h.dllpath = argv[1];
    h.lock = INVALID_HANDLE_VALUE;
    opendll(h);
    if (!h.dll)
        return 1;
    loaddll(h, NULL);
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
        unloaddll(h, 0);
        FreeLibrary(h.dll);
    }
    return 0;
}
