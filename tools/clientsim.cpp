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
// Lines starting with ':' drive the module's life and the tests:
//   :open                 LoadLibraryA only (no LoadDll)
//   :loaddll [VERSION]    LoadDll with the load record of client VERSION
//                         (major.minor; 7.64 when none is given)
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
//   :junk on|off          junk in the five arguments besides data, or nulls (the default)
//   :lock PATH            open PATH without sharing, until :unlock
//   :lockwrite PATH       open PATH for writing, sharing reading and writing (a download)
//   :lockread PATH        open PATH for reading, sharing reading and writing (a player)
//   :unlock
//   :random SEED N        N random lines of up to 899 bytes to mp3read and mp3set
//   :thread K LINE<TAB>WANT  adds to thread K's stream (K 0 to 15) the command
//                         LINE and the reply WANT it must give (escaped alike)
//   :go ROUNDS            starts every thread with a stream at the same moment,
//                         each running its stream ROUNDS times with a buffer of
//                         its own, and prints per thread the calls and the bad
//                         ones (wrong reply, result or flags), then forgets them
//   :benchread PATH N     N reads through mp3read against N bare Win32 reads
//   :benchset PREFIX N    writes through mp3set set against bare Win32 writes,
//                         over the files PREFIX0.mp3 to PREFIX<N-1>.mp3; both
//                         print the bare loop's time a second time (A/A)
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

#include "lineescape.h"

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

// A data buffer with its guard bytes behind it.
typedef unsigned char databuffer[datasize + guardsize];

struct host {
    const char *dllpath;
    HMODULE dll;
    bool junk;
    HANDLE lock;
    loadinfo *record; // ends where a page that cannot be read begins
    databuffer buffer;
};

#ifdef _WIN64
// x86-64 has one convention, and its caller cleans the stack: there is
// nothing to measure, only that the export answers.
int callstdcall(void *fn, const uintptr_t *args, int n, int *leftover)
{
    *leftover = 0;
    if (n == 1)
        return reinterpret_cast<int (*)(uintptr_t)>(fn)(args[0]);
    typedef int (*command)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
    return reinterpret_cast<command>(fn)(args[0], args[1], args[2], args[3], args[4], args[5]);
}
#else
// Calls fn with n 32-bit arguments under the standard convention and
// reports in *leftover how many bytes of arguments the callee left on the
// stack: 0 for a correct stdcall function.
int callstdcall(void *fn, const uintptr_t *args, int n, int *leftover)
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
#endif

void opendll(host &h)
{
    if (!h.dll)
        h.dll = LoadLibraryA(h.dllpath);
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
    bool null = version && !strcmp(version, "null");
    if (version && !null && sscanf(version, "%u.%u", &major, &minor) != 2) {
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
    full.mUnicode = FALSE;
    full.mBytes = 2 * datasize;
    h.record = reinterpret_cast<loadinfo *>(pages + 4096 - size);
    memcpy(h.record, &full, size);
    uintptr_t arg = null ? 0 : reinterpret_cast<uintptr_t>(h.record);
    int leftover;
    callstdcall(fn, &arg, 1, &leftover);
    loadinfo after = {};
    memcpy(&after, h.record, size);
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

struct callresult {
    int rc;
    bool guardok; // the bytes past the buffer are untouched
    bool tailok;  // the bytes past the reply's zero are untouched
    int leftover; // bytes of arguments left on the stack
    bool ok() const { return rc == 3 && guardok && tailok && leftover == 0; }
};

// Calls the command export fn on text in buffer, as the client does.
callresult runcall(databuffer &buffer, bool junk, void *fn, const char *text, int len)
{
    memset(buffer, fillbyte, datasize);
    memset(buffer + datasize, guardbyte, guardsize);
    if (len > datasize - 1)
        len = datasize - 1;
    memcpy(buffer, text, len);
    buffer[len] = 0;
    unsigned char before[datasize];
    memcpy(before, buffer, datasize);

    static char parms[datasize];
    uintptr_t args[6] = {0, 0, reinterpret_cast<uintptr_t>(buffer), 0, 0, 0};
    if (junk) {
        args[0] = 0xDEADBEEF;
        args[1] = 0xFFFFFFFF;
        args[3] = reinterpret_cast<uintptr_t>(parms);
        args[4] = 0x7FFFFFFF;
        args[5] = 0x80000000;
    }
    callresult r;
    r.rc = callstdcall(fn, args, 6, &r.leftover);
    r.guardok = true;
    for (int i = datasize; i < datasize + guardsize; i++)
        if (buffer[i] != guardbyte)
            r.guardok = false;
    size_t replylen = strnlen(reinterpret_cast<char *>(buffer), datasize);
    r.tailok = replylen < datasize &&
               memcmp(buffer + replylen + 1, before + replylen + 1, datasize - replylen - 1) == 0;
    return r;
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

// The DLL's own CreateFileW, as Windows itself would take it. Wine opens a
// name of MAX_PATH characters or more even without the \\?\ prefix, which
// Windows refuses; :winnames puts this rule back in front of the DLL's
// imported CreateFileW and keeps the last name it was given.
typedef HANDLE(WINAPI *createfilew)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                    HANDLE);
createfilew realcreatefilew;
wchar_t lastname[32768];

HANDLE WINAPI windowscreatefilew(LPCWSTR name, DWORD access, DWORD share,
                                 LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                 HANDLE templ)
{
    lstrcpynW(lastname, name, 32768);
    bool prefixed = name[0] == L'\\' && name[1] == L'\\' && name[2] == L'?' && name[3] == L'\\';
    if (lstrlenW(name) >= MAX_PATH && !prefixed) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return realcreatefilew(name, access, share, security, disposition, flags, templ);
}

// Points the DLL's import of func from dllname at hook; returns the function
// it imported before, or NULL if it imports no such function by name.
void *hookimport(HMODULE dll, const char *dllname, const char *func, void *hook)
{
    BYTE *base = reinterpret_cast<BYTE *>(dll);
    IMAGE_NT_HEADERS *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(
        base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    IMAGE_IMPORT_DESCRIPTOR *imp =
        reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
    for (; dir.VirtualAddress && imp->Name; imp++) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + imp->Name), dllname) != 0)
            continue;
        IMAGE_THUNK_DATA *names =
            reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            IMAGE_IMPORT_BY_NAME *byname =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char *>(byname->Name), func) != 0)
                continue;
            DWORD old;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            void *was = reinterpret_cast<void *>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            return was;
        }
    }
    return NULL;
}

void winnames(host &h)
{
    void *was = h.dll ? hookimport(h.dll, "KERNEL32.dll", "CreateFileW",
                                   reinterpret_cast<void *>(windowscreatefilew))
                      : NULL;
    if (was && was != reinterpret_cast<void *>(windowscreatefilew))
        realcreatefilew = reinterpret_cast<createfilew>(was);
    printf(":winnames %s\n", was ? "on" : "missing");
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

void printlastname()
{
    static char utf8[32768 * 3];
    WideCharToMultiByte(CP_UTF8, 0, lastname, -1, utf8, sizeof utf8, NULL, NULL);
    fputs(":lastname ", stdout);
    printescaped(reinterpret_cast<unsigned char *>(utf8));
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
constexpr int threadmax = 16;
constexpr int streammax = 64;
// a worker thread's stack is smaller than the client's own
constexpr SIZE_T workerstack = 64 * 1024;

struct streamcall {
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

DWORD WINAPI callerthread(void *arg)
{
    caller &c = *static_cast<caller *>(arg);
    WaitForSingleObject(c.start, INFINITE);
    for (int r = 0; r < c.rounds; r++) {
        for (int i = 0; i < c.count; i++) {
            const streamcall &call = c.calls[i];
            callresult res = runcall(c.buffer, false, call.fn, call.text, call.len);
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

// The bare Win32 limit of a replacing write through one handle: open for
// reading and writing, the check that it is a disk file (without it a tag
// goes into NUL), position, read the old block, position, write, close.
bool barelywrite(const char *path)
{
    HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    LARGE_INTEGER move, pos;
    move.QuadPart = -128;
    char block[128];
    DWORD got = 0, put = 0;
    bool ok = f != INVALID_HANDLE_VALUE && GetFileType(f) == FILE_TYPE_DISK &&
              SetFilePointerEx(f, move, &pos, FILE_END) && ReadFile(f, block, 128, &got, NULL) &&
              got == 128 && SetFilePointerEx(f, move, &pos, FILE_END) &&
              WriteFile(f, block, 128, &put, NULL) && put == 128;
    CloseHandle(f);
    return ok;
}

// Times count calls of one kind through the DLL against count bare Win32
// calls, in rounds that alternate the two so that the machine's drift falls
// on both alike; the bare loop runs twice a round, and the ratio of its two
// runs (A/A) shows the noise of the measurement. lines[i] is the command's
// data, paths[i] the bare call's.
void bench(host &h, const char *what, const char *name, char (*lines)[MAX_PATH + 8],
           char (*paths)[MAX_PATH + 8], int count, bool (*bare)(const char *))
{
    void *fn = exportof(h, name);
    if (!fn) {
        printf(":%s missing\n", what);
        return;
    }
    const int rounds = 20;
    LARGE_INTEGER freq, t0, t1, t2, t3;
    QueryPerformanceFrequency(&freq);
    long long cmdticks = 0, bareticks = 0, againticks = 0;
    int fails = 0, per = count / rounds;
    for (int r = 0; r < rounds; r++) {
        QueryPerformanceCounter(&t0);
        for (int i = r * per; i < (r + 1) * per; i++) {
            char *line = lines[i];
            if (runcommand(h, fn, line, static_cast<int>(strlen(line))).rc != 3 ||
                h.buffer[0] == 'E')
                fails++;
        }
        QueryPerformanceCounter(&t1);
        for (int i = r * per; i < (r + 1) * per; i++)
            fails += !bare(paths[i]);
        QueryPerformanceCounter(&t2);
        for (int i = r * per; i < (r + 1) * per; i++)
            fails += !bare(paths[i]);
        QueryPerformanceCounter(&t3);
        cmdticks += t1.QuadPart - t0.QuadPart;
        bareticks += t2.QuadPart - t1.QuadPart;
        againticks += t3.QuadPart - t2.QuadPart;
    }
    int n = per * rounds;
    double cmd = double(cmdticks) * 1e9 / freq.QuadPart / n;
    double base = double(bareticks) * 1e9 / freq.QuadPart / n;
    double again = double(againticks) * 1e9 / freq.QuadPart / n;
    printf(":%s n=%d %s=%.0fns bare=%.0fns again=%.0fns ratio=%.3f fails=%d\n", what, n, name, cmd,
           base, again, cmd / base, fails);
}

constexpr int benchmax = 20000;
static char benchlines[benchmax][MAX_PATH + 8];
static char benchpaths[benchmax][MAX_PATH + 8];

void benchread(host &h, const char *path, int count)
{
    count = count > benchmax ? benchmax : count;
    for (int i = 0; i < count; i++) {
        snprintf(benchlines[i], sizeof benchlines[i], "%s", path);
        snprintf(benchpaths[i], sizeof benchpaths[i], "%s", path);
    }
    bench(h, "benchread", "mp3read", benchlines, benchpaths, count, barelyread);
}

// Both loops write the same files, which are tagged, so every write on
// either side replaces a block.
void benchset(host &h, const char *prefix, int count)
{
    count = count > benchmax ? benchmax : count;
    for (int i = 0; i < count; i++) {
        snprintf(benchlines[i], sizeof benchlines[i], "set %s%d.mp3", prefix, i);
        snprintf(benchpaths[i], sizeof benchpaths[i], "%s%d.mp3", prefix, i);
    }
    bench(h, "benchset", "mp3set", benchlines, benchpaths, count, barelywrite);
}

// Returns the argument of directive name in line ("" if it has none), or
// NULL if line is not that directive.
const char *argof(const char *line, const char *name)
{
    size_t n = strlen(name);
    if (strncmp(line, name, n) != 0 || (line[n] != 0 && line[n] != ' '))
        return NULL;
    return line[n] ? line + n + 1 : line + n;
}

void directive(host &h, char *line)
{
    char arg[datasize] = "";
    const char *a;
    int n = 0, count = 0;
    if ((a = argof(line, ":unloaddll")) && sscanf(a, "%d", &n) == 1)
        unloaddll(h, n);
    else if ((a = argof(line, ":open")) && !*a)
        opendll(h);
    else if ((a = argof(line, ":loaddll")))
        loaddll(h, *a ? a : NULL);
    else if ((a = argof(line, ":free")) && !*a) {
        printf(":free %s\n", h.dll && FreeLibrary(h.dll) ? "ok" : "failed");
        h.dll = NULL;
    } else if ((a = argof(line, ":section")) && !*a) {
        HANDLE s = OpenFileMappingA(FILE_MAP_READ, FALSE, "mIRC");
        printf(":section %s\n", s ? "present" : "absent");
        if (s)
            CloseHandle(s);
    } else if ((a = argof(line, ":winnames")) && !*a) {
        winnames(h);
    } else if ((a = argof(line, ":lastname")) && !*a) {
        printlastname();
    } else if ((a = argof(line, ":tocp")) && *a) {
        unescape(line + 6);
        tocp(line + 6);
    } else if ((a = argof(line, ":version")) && !*a) {
        printversion(h);
    } else if ((a = argof(line, ":acp")) && !*a) {
        printf(":acp %u\n", GetACP());
    } else if ((a = argof(line, ":junk")) && (!strcmp(a, "on") || !strcmp(a, "off"))) {
        h.junk = !strcmp(a, "on");
        printf(":junk %s\n", a);
    } else if ((a = argof(line, ":lock")) && *a) {
        unescape(line + 6);
        lockfile(h, line + 6, GENERIC_READ | GENERIC_WRITE, 0, ":lock");
    } else if ((a = argof(line, ":lockwrite")) && *a) {
        unescape(line + 11);
        lockfile(h, line + 11, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, ":lockwrite");
    } else if ((a = argof(line, ":lockread")) && *a) {
        unescape(line + 10);
        lockfile(h, line + 10, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, ":lockread");
    } else if ((a = argof(line, ":unlock")) && !*a) {
        if (h.lock != INVALID_HANDLE_VALUE)
            CloseHandle(h.lock);
        h.lock = INVALID_HANDLE_VALUE;
        puts(":unlock");
    } else if ((a = argof(line, ":thread")) && *a) {
        addcall(h, line + 8);
    } else if ((a = argof(line, ":go")) && sscanf(a, "%d", &n) == 1) {
        go(n);
    } else if ((a = argof(line, ":random")) && sscanf(a, "%d %d", &n, &count) == 2) {
        randomlines(h, static_cast<unsigned>(n), count);
    } else if ((a = argof(line, ":benchread")) && sscanf(a, "%899s %d", arg, &n) == 2) {
        unescape(arg);
        benchread(h, arg, n);
    } else if ((a = argof(line, ":benchset")) && sscanf(a, "%899s %d", arg, &n) == 2) {
        unescape(arg);
        benchset(h, arg, n);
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
