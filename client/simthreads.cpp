// simthreads.cpp - clientsim: calls from several threads at once, as $dllcall makes them
#include "clientsim.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lineescape.h"

namespace
{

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

} // namespace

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
