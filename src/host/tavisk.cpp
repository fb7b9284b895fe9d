// tavisk.cpp - the exports the client calls: the six commands, the
// information line, and the load and unload notifications
#include <windows.h>

#include <atomic>

#include "commands/editcmd.h"
#include "commands/infocmd.h"
#include "commands/piccmd.h"
#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "commands/tagscmd.h"
#include "infotext.h"
#include "platform/threadslot.h"

// The client's command result: data holds the value $dll() returns.
constexpr int returnsdata = 3;

// The client's load record; mUnicode exists from 7.0, mBeta from 7.51 and
// mBytes from 7.64, so only what the version promises is read.
struct loadinfo {
    DWORD mVersion; // low word major, high word minor
    HWND mHwnd;
    BOOL mKeep;
    BOOL mUnicode;
    DWORD mBeta;
    DWORD mBytes;
};

// Held for the client's SendMessage interface, which reads the named section
// "mIRC"; nothing here touches its memory. From LoadDll to UnloadDll(0).
// Both change only under sectionlock: two unloads at once would otherwise
// both close the handle, and the second close would hit whatever handle the
// system has given that value since, a file another call has open.
static HANDLE sharedmap;
static void *sharedview;
static SRWLOCK sectionlock = SRWLOCK_INIT;

// How the client speaks; the code page until LoadDll learns otherwise. Calls
// from worker threads may read it while LoadDll writes it.
static std::atomic<textmode> clientmode{textcodepage};

// Nothing of the module's own runs at attach: LoadDll and UnloadDll do the
// setup and release of the section. When the module is freed (not when the
// process ends, reserved then being non-null), the thread slot that the
// reasons for why live in goes back to the system: a client that loads and
// frees the DLL again and again would otherwise use up the process's slots.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved == NULL)
        releasethreadslot();
    return TRUE;
}

extern "C" int __stdcall mp3read(HWND, HWND, char *data, char *, BOOL, BOOL)
{
    readcommand(data, clientmode);
    return returnsdata;
}

extern "C" int __stdcall mp3set(HWND, HWND, char *data, char *, BOOL, BOOL)
{
    setcommand(data, clientmode);
    return returnsdata;
}

extern "C" int __stdcall mp3tags(HWND, HWND, char *data, char *, BOOL, BOOL)
{
    tagscommand(data, clientmode);
    return returnsdata;
}

extern "C" int __stdcall mp3info(HWND, HWND, char *data, char *, BOOL, BOOL)
{
    infocommand(data, clientmode);
    return returnsdata;
}

extern "C" int __stdcall mp3pic(HWND, HWND, char *data, char *, BOOL, BOOL)
{
    piccommand(data, clientmode);
    return returnsdata;
}

extern "C" int __stdcall mp3edit(HWND, HWND, char *data, char *, BOOL, BOOL)
{
    editcommand(data, clientmode);
    return returnsdata;
}

// Exported as About, about, DLLInfo and dllinfo.
extern "C" int __stdcall About(HWND, HWND, char *data, char *, BOOL, BOOL)
{
    lstrcpyA(data, infotext);
    return returnsdata;
}

// A client from 7.0 on speaks UTF-8 to a DLL that leaves mUnicode FALSE on
// return, and UTF-16 to one that leaves it TRUE; tavisk takes UTF-8, so a
// record that comes with TRUE gets FALSE back, and nothing else of the
// record is written. Older clients, whose record ends before mUnicode, and a
// missing record, speak the code page. A second call while the section is
// held keeps it rather than leaking a second handle.
extern "C" void __stdcall LoadDll(loadinfo *info)
{
    if (info && LOWORD(info->mVersion) >= 7) {
        if (info->mUnicode)
            info->mUnicode = FALSE;
        clientmode = textutf8;
    } else {
        clientmode = textcodepage;
    }
    AcquireSRWLockExclusive(&sectionlock);
    if (!sharedmap) {
        sharedmap = CreateFileMappingA(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, 4096, "mIRC");
        if (sharedmap)
            sharedview = MapViewOfFile(sharedmap, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    }
    ReleaseSRWLockExclusive(&sectionlock);
}

// A nonzero timeout asks whether an idle module may go: it stays, with its
// pending tag. 0 releases the section (once; a repeat finds nothing held).
extern "C" int __stdcall UnloadDll(int timeout)
{
    if (timeout != 0)
        return 0;
    AcquireSRWLockExclusive(&sectionlock);
    if (sharedview)
        UnmapViewOfFile(sharedview);
    if (sharedmap)
        CloseHandle(sharedmap);
    sharedview = NULL;
    sharedmap = NULL;
    ReleaseSRWLockExclusive(&sectionlock);
    return 1;
}
