// clientsim.h - what the jobs of clientsim share: the client's state, and each job's entry
#pragma once

#include <windows.h>

#include "clientcall.h"

// The client as clientsim plays it: the DLL it loaded and how it calls it.
struct host {
    const char *dllpath;
    HMODULE dll;
    bool hooked; // the DLL's imports go through importhooks
    bool junk;
    HANDLE lock;
    databuffer buffer;
};

// The export name of the loaded DLL, or NULL.
void *exportof(host &h, const char *name);

// Calls the command fn with text as the client does, from h's buffer.
callresult runcommand(host &h, void *fn, const char *text, int len);

// Prints a call's flags: "ok", or what went wrong joined by commas.
void printflags(const callresult &r);

// The module's life (simlife.cpp): LoadLibrary and the hooks, LoadDll with the
// record of a client version (NULL: 7.64; "null": no record), UnloadDll, FreeLibrary.
void opendll(host &h);
void loaddll(host &h, const char *version);
void unloaddll(host &h, int n);
void freedll(host &h, char *);

// What the system says (simprobes.cpp): the DLL's version resource, the code
// page's form of UTF-8 text, the process's handles and private bytes, the
// client's named section, the ANSI code page.
void printversion(host &h);
void tocp(const char *text);
void usage(host &, char *);
void section(host &, char *);
void printacp(host &, char *);

// Another program holding a file (simholders.cpp): ":lock", ":lockwrite",
// ":lockread" with an escaped path, ":unlock".
void lock(host &h, char *arg);
void lockwrite(host &h, char *arg);
void lockread(host &h, char *arg);
void lockdelete(host &h, char *arg);
void unlock(host &h, char *);

// Random lines to the three commands, some naming file where it is not
// NULL (simrandom.cpp).
void randomlines(host &h, unsigned seed, int count, const char *file);

// Calls from several threads at once (simthreads.cpp): ":thread K LINE<TAB>WANT"
// adds to a thread's stream, go runs every stream rounds times.
void addcall(host &h, char *arg);
void go(int rounds);
