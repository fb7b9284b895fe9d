// clientsim.cpp - plays the mIRC client for a plug-in DLL: loads it as the
// client does and runs command lines against it, printing each result. This
// file holds the command lines and the one table of directives; each job
// behind them has a file of its own (see clientsim.h).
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
//                         (closing first), FlushFileBuffers, MoveFileExW,
//                         SetFileInformationByHandle, SetFileAttributesW; see
//                         importhooks.h
//   :handles              the handles the DLL has open, and its closes of handles
//                         it did not own
//   :usage                the process's handle count and private bytes
//   :junk on|off          junk in the five arguments besides data, or nulls (the default)
//   :lock PATH            open PATH without sharing, until :unlock
//   :lockwrite PATH       open PATH for writing, sharing reading and writing (a download)
//   :lockread PATH        open PATH for reading, sharing reading and writing (a player)
//   :lockdelete PATH      open PATH for reading, sharing reading, writing and deleting
//   :unlock
//   :random SEED N [FILE] N random lines of up to 899 bytes to mp3set, mp3read, mp3tags,
//                         mp3info, mp3pic and mp3edit,
//                         some naming FILE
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
#include "clientsim.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "importhooks.h"
#include "lineescape.h"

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

namespace
{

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

void junk(host &h, char *arg)
{
    if (strcmp(arg, "on") != 0 && strcmp(arg, "off") != 0) {
        printf(":junk %s unknown\n", arg);
        return;
    }
    h.junk = !strcmp(arg, "on");
    printf(":junk %s\n", arg);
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
    int count, used = 0;
    if (sscanf(arg, "%u %d%n", &seed, &count, &used) == 2) {
        // a file after the count, to name in some of the lines
        const char *file = arg + used;
        while (*file == ' ')
            file++;
        randomlines(h, seed, count, *file ? file : NULL);
    } else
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
    {":lockdelete", needsargument, lockdelete},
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
