// winebench.cpp - the DLL's mp3read and mp3set set under wine beside the bare Win32 loops
//
//   winebench DLL read PATH N             N reads of PATH through mp3read
//   winebench DLL set PREFIX N [FIELD...] mp3set set over PREFIX0.mp3 to PREFIX<N-1>.mp3,
//                                         after mp3set FIELD for each FIELD given
//   winebench DLL tags PATH N             N reads of PATH through mp3tags
//   winebench DLL save PREFIX N [FIELD...] mp3set save over PREFIX0.mp3 to PREFIX<N-1>.mp3,
//                                         each after an mp3set title that changes the
//                                         ID3v2 tag (so that each save writes it), against
//                                         the bare loop of a save in place
//   winebench DLL batch PREFIX N TITLE    mp3set load, title TITLE and save over
//                                         PREFIX00000.mp3 to PREFIX<N-1>.mp3, once each
//   winebench DLL bareanew PREFIX N [sweep]  the bare Win32 loop of a save that writes
//                                         the file anew over the same files: the tag read,
//                                         a new file beside it, the copy in 64 KiB pieces,
//                                         the flush, the rename over the original; with
//                                         sweep, a search of the folder for new files too
//
// The DLL is loaded and called as the client calls it (client/clientcall.h), with the load
// record of a 7.64 client. Each but batch prints one line:
//   <what> n=N <command>=Tns bare=Tns again=Tns ratio=R fails=F
// where "again" is the bare loop run a second time in the same rounds (A/A).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "clientcall.h"

namespace
{

// The bare Win32 limit of a read: open, position, read 128 bytes, close.
bool bareread(const char *path)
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
bool barewrite(const char *path)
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

// The bare Win32 limit of mp3tags, the calls it makes: open, read the
// file's first 4 KiB (the header and a tag that fits), the rest of the
// tag's first 64 KiB where it does not fit, position, read the last 128
// bytes, close.
bool baretags(const char *path)
{
    const DWORD most = 10 + 64 * 1024; // the header and the tag's first 64 KiB
    static unsigned char window[most];
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD got = 0;
    bool ok = f != INVALID_HANDLE_VALUE && ReadFile(f, window, 4096, &got, NULL) && got == 4096;
    if (ok) {
        const unsigned char *h = window;
        DWORD end =
            10 + ((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F));
        LARGE_INTEGER move, pos;
        move.QuadPart = -128;
        char block[128];
        ok = (end <= 4096 ||
              ReadFile(f, window + 4096, (end < most ? end : most) - 4096, &got, NULL)) &&
             SetFilePointerEx(f, move, &pos, FILE_END) && ReadFile(f, block, 128, &got, NULL) &&
             got == 128;
    }
    CloseHandle(f);
    return ok;
}

// The bare Win32 limit of a save in place, the system calls a save makes
// on a tag of 4 KB: open for reading and writing (shared for reading and
// deleting, as the save shares it), the check that it is a disk file, read
// the ID3v2 header and the tag with the 4 bytes after it (whether FLAC
// stands behind it), read the last 160 bytes (the block and an APEv2
// footer before it), look at the end again, write the title's changed word
// at its place, write the block back at its place (each place set, then
// written), close.
bool baresave(const char *path)
{
    static unsigned char tag[64 * 1024 + 4];
    static bool flip;
    HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    unsigned char h[10];
    DWORD got = 0, put = 0;
    bool ok = f != INVALID_HANDLE_VALUE && GetFileType(f) == FILE_TYPE_DISK &&
              ReadFile(f, h, 10, &got, NULL) && got == 10;
    if (ok) {
        DWORD size = (h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F);
        LARGE_INTEGER move, pos, word, last;
        move.QuadPart = -128;
        last.QuadPart = -160;
        char end[160];
        ok = size + 4 <= sizeof tag && ReadFile(f, tag, size + 4, &got, NULL) && got >= size;
        DWORD at = 0;
        while (ok && at + 5 <= size && memcmp(tag + at, "take ", 5) != 0)
            at++;
        ok = ok && at + 5 <= size;
        word.QuadPart = 10 + at + 5;
        ok = ok && SetFilePointerEx(f, last, &pos, FILE_END) && ReadFile(f, end, 160, &got, NULL) &&
             got == 160 && SetFilePointerEx(f, move, &pos, FILE_END) &&
             SetFilePointerEx(f, word, NULL, FILE_BEGIN) &&
             WriteFile(f, (flip = !flip) ? "one" : "two", 3, &put, NULL) && put == 3 &&
             SetFilePointerEx(f, pos, NULL, FILE_BEGIN) &&
             WriteFile(f, end + 32, 128, &put, NULL) && put == 128;
    }
    CloseHandle(f);
    return ok;
}

constexpr int benchmax = 20000;
char lines[benchmax][MAX_PATH + 8];
char paths[benchmax][MAX_PATH + 8];
databuffer buffer;

// True if the reply in buffer is what the command must answer: a tag for a
// read (a line of seven fields), S:DONE for a write.
bool answered(bool read)
{
    const char *reply = reinterpret_cast<const char *>(buffer);
    return read ? strchr(reply, 1) != NULL : strcmp(reply, "S:DONE") == 0;
}

// Times count calls through the DLL against count bare Win32 calls, in
// rounds over slices of the files, so that the machine's drift falls on
// both alike; the bare loop runs twice a round, and the ratio of its two
// runs (A/A) shows the noise of the measurement. The first loop of a round
// is the first to touch its slice, which costs more: each of the three goes
// first in a third of the rounds.
void bench(const char *what, const char *command, void *fn, bool read, int count,
           bool (*bare)(const char *), bool retitle)
{
    static char titles[2][32] = {"title Blue in Green, take one", "title Blue in Green, take two"};
    const int rounds = 21;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    long long ticks[3] = {0, 0, 0}; // the DLL, the bare loop, the bare loop again
    int fails = 0, per = count / rounds;
    for (int r = 0; r < rounds; r++) {
        for (int k = 0; k < 3; k++) {
            int loop = (r + k) % 3;
            LARGE_INTEGER t0, t1;
            QueryPerformanceCounter(&t0);
            for (int i = r * per; i < (r + 1) * per; i++) {
                if (loop != 0)
                    fails += !bare(paths[i]);
                else if (retitle && !runcall(buffer, false, fn, titles[i & 1],
                                             static_cast<int>(strlen(titles[i & 1])))
                                         .ok())
                    fails++;
                else if (!runcall(buffer, false, fn, lines[i], static_cast<int>(strlen(lines[i])))
                              .ok() ||
                         !answered(read))
                    fails++;
            }
            QueryPerformanceCounter(&t1);
            ticks[loop] += t1.QuadPart - t0.QuadPart;
        }
    }
    int n = per * rounds;
    double cmd = double(ticks[0]) * 1e9 / freq.QuadPart / n;
    double base = double(ticks[1]) * 1e9 / freq.QuadPart / n;
    double again = double(ticks[2]) * 1e9 / freq.QuadPart / n;
    printf("%s n=%d %s=%.0fns bare=%.0fns again=%.0fns ratio=%.3f fails=%d\n", what, n, command,
           cmd, base, again, cmd / base, fails);
}

// Saves PREFIX0.mp3 to PREFIX<N-1>.mp3 once each with title, each after a
// load of it, so that the title alone goes to the ID3v2 tag; prints the ns
// of the three calls a file, and of the save alone.
int batch(void *fn, const char *prefix, int count, const char *title)
{
    LARGE_INTEGER freq, t0, t1, s0, s1;
    QueryPerformanceFrequency(&freq);
    char line[MAX_PATH + 900];
    int fails = 0;
    long long saves = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, "load %s%05d.mp3", prefix, i);
        runcall(buffer, false, fn, line, static_cast<int>(strlen(line)));
        snprintf(line, sizeof line, "title %s", title);
        runcall(buffer, false, fn, line, static_cast<int>(strlen(line)));
        snprintf(line, sizeof line, "save %s%05d.mp3", prefix, i);
        QueryPerformanceCounter(&s0);
        fails += !runcall(buffer, false, fn, line, static_cast<int>(strlen(line))).ok() ||
                 !answered(false);
        QueryPerformanceCounter(&s1);
        saves += s1.QuadPart - s0.QuadPart;
    }
    QueryPerformanceCounter(&t1);
    printf("batch n=%d mp3set=%.0fns save=%.0fns fails=%d\n", count,
           double(t1.QuadPart - t0.QuadPart) * 1e9 / freq.QuadPart / count,
           double(saves) * 1e9 / freq.QuadPart / count, fails);
    return 0;
}

// The bare Win32 limit of a save that writes the file anew, the system calls such a
// save cannot do without: open the original, read its header and tag, make a new file
// beside it (hidden, shared with nobody, to be deleted should the process die), write the
// tag and copy the rest in 64 KiB pieces, flush it, and rename it over the original.
bool bareanew(const char *path, bool sweep)
{
    static unsigned char chunk[64 * 1024];
    char folder[MAX_PATH], temp[MAX_PATH + 32];
    snprintf(folder, sizeof folder, "%s", path);
    char *slash = strrchr(folder, '\\');
    if (!slash)
        return false;
    slash[1] = 0;
    if (sweep) {
        char pattern[MAX_PATH + 32];
        snprintf(pattern, sizeof pattern, "%s.tavisk-*.tmp", folder);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(pattern, &found);
        if (search != INVALID_HANDLE_VALUE)
            FindClose(search);
    }
    snprintf(temp, sizeof temp, "%s.tavisk-%08lx.tmp", folder, GetTickCount());
    HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    HANDLE g = CreateFileA(temp, GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, NULL);
    DWORD got = 0, put = 0;
    bool ok = f != INVALID_HANDLE_VALUE && g != INVALID_HANDLE_VALUE;
    while (ok && ReadFile(f, chunk, sizeof chunk, &got, NULL) && got > 0)
        ok = WriteFile(g, chunk, got, &put, NULL) && put == got;
    ok = ok && FlushFileBuffers(g);
    CloseHandle(f);
    CloseHandle(g);
    return ok && MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

int bareanews(const char *prefix, int count, bool sweep)
{
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    char path[MAX_PATH + 16];
    int fails = 0;
    QueryPerformanceCounter(&t0);
    for (int i = 0; i < count; i++) {
        snprintf(path, sizeof path, "%s%05d.mp3", prefix, i);
        fails += !bareanew(path, sweep);
    }
    QueryPerformanceCounter(&t1);
    printf("bareanew%s n=%d bare=%.0fns fails=%d\n", sweep ? "+sweep" : "", count,
           double(t1.QuadPart - t0.QuadPart) * 1e9 / freq.QuadPart / count, fails);
    return 0;
}

int usage()
{
    fputs("usage: winebench DLL read|tags PATH N | winebench DLL set|save PREFIX N [FIELD...] | "
          "winebench DLL batch PREFIX N TITLE\n",
          stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5)
        return usage();
    bool tags = strcmp(argv[2], "tags") == 0;
    bool read = tags || strcmp(argv[2], "read") == 0;
    bool save = strcmp(argv[2], "save") == 0;
    bool batched = strcmp(argv[2], "batch") == 0;
    if (strcmp(argv[2], "bareanew") == 0)
        return bareanews(argv[3], atoi(argv[4]), argc > 5 && strcmp(argv[5], "sweep") == 0);
    if (!read && !save && !batched && strcmp(argv[2], "set") != 0)
        return usage();
    const char *command = tags ? "mp3tags" : read ? "mp3read" : "mp3set";
    HMODULE dll = LoadLibraryA(argv[1]);
    void *load = dll ? reinterpret_cast<void *>(GetProcAddress(dll, "LoadDll")) : NULL;
    void *fn = dll ? reinterpret_cast<void *>(GetProcAddress(dll, command)) : NULL;
    if (!load || !fn) {
        fprintf(stderr, "%s: not a tavisk DLL\n", argv[1]);
        return 1;
    }
    static loadinfo record = {7 | 64 << 16, NULL, TRUE, FALSE, 0, 2 * datasize};
    uintptr_t arg = reinterpret_cast<uintptr_t>(&record);
    int leftover;
    callstdcall(load, &arg, 1, &leftover);
    if (batched)
        return argc == 6 ? batch(fn, argv[3], atoi(argv[4]), argv[5]) : usage();
    for (int i = 5; i < argc; i++)
        runcall(buffer, false, fn, argv[i], static_cast<int>(strlen(argv[i])));
    int count = atoi(argv[4]);
    count = count > benchmax ? benchmax : count;
    for (int i = 0; i < count; i++) {
        if (read) {
            snprintf(lines[i], sizeof lines[i], "%s", argv[3]);
            snprintf(paths[i], sizeof paths[i], "%s", argv[3]);
        } else {
            // both loops write the same files, which are tagged, so every
            // write on either side replaces a block
            snprintf(lines[i], sizeof lines[i], "%s %s%d.mp3", save ? "save" : "set", argv[3], i);
            snprintf(paths[i], sizeof paths[i], "%s%d.mp3", argv[3], i);
        }
    }
    bench(argv[2], command, fn, read, count,
          tags   ? baretags
          : read ? bareread
          : save ? baresave
                 : barewrite,
          save);
    return 0;
}
