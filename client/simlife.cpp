// simlife.cpp - clientsim: the module's life, as the client loads, unloads and frees it
#include "clientsim.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "importhooks.h"

namespace
{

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

} // namespace

void *exportof(host &h, const char *name)
{
    return h.dll ? reinterpret_cast<void *>(GetProcAddress(h.dll, name)) : NULL;
}

void opendll(host &h)
{
    if (!h.dll) {
        h.dll = LoadLibraryA(h.dllpath);
        h.hooked = h.dll && hookimports(h.dll);
    }
    printf(":open %s\n", h.dll ? "ok" : "failed");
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

void freedll(host &h, char *)
{
    printf(":free %s\n", h.dll && FreeLibrary(h.dll) ? "ok" : "failed");
    h.dll = NULL;
}
