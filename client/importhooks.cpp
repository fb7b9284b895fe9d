// importhooks.cpp - clientsim's hooks on the DLL's imports
#include "importhooks.h"

#include <stdio.h>
#include <string.h>

#include "lineescape.h"

namespace
{

// Redirects a loaded DLL's KERNEL32 imports to hook functions that forward to the real calls, keep
// a ledger of the handles the DLL opens and make chosen calls fail. hookimports patches the import
// table once the DLL is loaded; after that setfault and setwinnames only change shared state,
// which the hooks look at on each call. The ledger is kept under ownedlock, and the fault
// countdowns are changed with interlocked operations, since the DLL may be called from several
// threads at once.
typedef HANDLE(WINAPI *createfilew)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                                    HANDLE);
typedef HANDLE(WINAPI *createfilemappinga)(HANDLE, LPSECURITY_ATTRIBUTES, DWORD, DWORD, DWORD,
                                           LPCSTR);
typedef BOOL(WINAPI *closehandle)(HANDLE);
typedef BOOL(WINAPI *readfile)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI *writefile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
typedef BOOL(WINAPI *setfilepointerex)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD);
typedef BOOL(WINAPI *setendoffile)(HANDLE);
typedef BOOL(WINAPI *flushfilebuffers)(HANDLE);
typedef BOOL(WINAPI *movefileexw)(LPCWSTR, LPCWSTR, DWORD);
typedef BOOL(WINAPI *setfileinformationbyhandle)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
typedef BOOL(WINAPI *setfileattributesw)(LPCWSTR, DWORD);

// The functions the hooks stand in front of: KERNEL32's own.
createfilew realcreatefilew = CreateFileW;
createfilemappinga realcreatefilemappinga = CreateFileMappingA;
closehandle realclosehandle = CloseHandle;
readfile realreadfile = ReadFile;
writefile realwritefile = WriteFile;
setfilepointerex realsetfilepointerex = SetFilePointerEx;
setendoffile realsetendoffile = SetEndOfFile;
flushfilebuffers realflushfilebuffers = FlushFileBuffers;
movefileexw realmovefileexw = MoveFileExW;
setfileinformationbyhandle realsetfileinformationbyhandle = SetFileInformationByHandle;
setfileattributesw realsetfileattributesw = SetFileAttributesW;

// A fault waiting for its call: the countdown to it (0: none) and the bytes
// a read or write still moves.
struct fault {
    const char *name;
    volatile LONG countdown;
    // Read by the ReadFile and WriteFile hooks alone; for the other names the value is stored but
    // has no effect.
    DWORD bytes;
};
// These index faults, so their order must match its rows; faultcount stays last because it sizes
// the array.
enum {
    faultread,
    faultwrite,
    faultseek,
    faultend,
    faultclose,
    faultflush,
    faultmove,
    faultinfo,
    faultattributes,
    faultcount
};
fault faults[faultcount] = {{"ReadFile", 0, 0},          {"WriteFile", 0, 0},
                            {"SetFilePointerEx", 0, 0},  {"SetEndOfFile", 0, 0},
                            {"CloseHandle", 0, 0},       {"FlushFileBuffers", 0, 0},
                            {"MoveFileExW", 0, 0},       {"SetFileInformationByHandle", 0, 0},
                            {"SetFileAttributesW", 0, 0}};

// True if this call is the one fault k waits for.
bool strikes(int k)
{
    // With a countdown of 3, two calls lower it to 1 and pass, and the third reaches 0 and
    // strikes. If two threads both see 1, one gets 0 and the other -1, so a single call fails;
    // zero or less counts as idle.
    return faults[k].countdown > 0 && InterlockedDecrement(&faults[k].countdown) == 0;
}

bool winnames;
wchar_t lastname[32768];

// The handles the DLL owns now; a close of any other is foreign.
constexpr int ownedmax = 4096;
// Only the first ownedcount entries are valid, in no particular order.
HANDLE owned[ownedmax];
int ownedcount;
int foreigncloses;
SRWLOCK ownedlock = SRWLOCK_INIT;

// Once the table is full a handle goes unrecorded, and its later close is then counted as foreign.
void own(HANDLE h)
{
    AcquireSRWLockExclusive(&ownedlock);
    if (ownedcount < ownedmax)
        owned[ownedcount++] = h;
    ReleaseSRWLockExclusive(&ownedlock);
}

// The last entry fills the gap: taking A out of {A, B, C} leaves {C, B}.
void disown(HANDLE h)
{
    AcquireSRWLockExclusive(&ownedlock);
    int i = 0;
    while (i < ownedcount && owned[i] != h)
        i++;
    if (i < ownedcount)
        owned[i] = owned[--ownedcount];
    else
        foreigncloses++;
    ReleaseSRWLockExclusive(&ownedlock);
}

HANDLE WINAPI hookcreatefilew(LPCWSTR name, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                              HANDLE templ)
{
    if (winnames) {
        // Recorded before the length check, so a refused name is kept too.
        lstrcpynW(lastname, name, 32768);
        bool prefixed = name[0] == L'\\' && name[1] == L'\\' && name[2] == L'?' && name[3] == L'\\';
        // MAX_PATH is 260 and leaves room for the final zero, so a name of 259 characters passes
        // and one of 260 needs the prefix.
        if (lstrlenW(name) >= MAX_PATH && !prefixed) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    HANDLE h = realcreatefilew(name, access, share, security, disposition, flags, templ);
    if (h != INVALID_HANDLE_VALUE)
        own(h);
    return h;
}

HANDLE WINAPI hookcreatefilemappinga(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect,
                                     DWORD high, DWORD low, LPCSTR name)
{
    HANDLE h = realcreatefilemappinga(file, security, protect, high, low, name);
    // Failure is NULL here, not INVALID_HANDLE_VALUE as with CreateFileW.
    if (h)
        own(h);
    return h;
}

BOOL WINAPI hookclosehandle(HANDLE h)
{
    // Must come before the real close: once the handle is closed, Windows may give the same value
    // to another thread's open, and a late removal could strike out that new entry.
    disown(h);
    BOOL closed = realclosehandle(h);
    // The order of the test means only closes that succeeded count towards the fault; the handle
    // is really gone although the DLL is told FALSE.
    if (closed && strikes(faultclose)) {
        SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
    return closed;
}

BOOL WINAPI hookreadfile(HANDLE h, LPVOID buf, DWORD n, LPDWORD got, LPOVERLAPPED overlapped)
{
    if (!strikes(faultread))
        return realreadfile(h, buf, n, got, overlapped);
    // Never more than the caller asked for: with bytes at 10 and n at 4, 4 are moved. With bytes
    // at 0 the real function is not called.
    DWORD part = faults[faultread].bytes < n ? faults[faultread].bytes : n;
    DWORD done = 0;
    if (part)
        realreadfile(h, buf, part, &done, NULL);
    if (got)
        *got = done;
    SetLastError(ERROR_READ_FAULT);
    return FALSE;
}

BOOL WINAPI hookwritefile(HANDLE h, LPCVOID buf, DWORD n, LPDWORD put, LPOVERLAPPED overlapped)
{
    if (!strikes(faultwrite))
        return realwritefile(h, buf, n, put, overlapped);
    DWORD part = faults[faultwrite].bytes < n ? faults[faultwrite].bytes : n;
    DWORD done = 0;
    // at the offset the call names, where it names one
    if (part)
        realwritefile(h, buf, part, &done, overlapped);
    if (put)
        *put = done;
    // Set last, because the real write above may change the last error itself.
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

// True if this call is the one fault k waits for, which then fails without
// doing anything.
bool failsnow(int k, DWORD error = ERROR_IO_DEVICE)
{
    if (!strikes(k))
        return false;
    SetLastError(error);
    return true;
}

BOOL WINAPI hooksetfilepointerex(HANDLE h, LARGE_INTEGER move, PLARGE_INTEGER pos, DWORD how)
{
    return failsnow(faultseek) ? FALSE : realsetfilepointerex(h, move, pos, how);
}

BOOL WINAPI hooksetendoffile(HANDLE h)
{
    return failsnow(faultend) ? FALSE : realsetendoffile(h);
}

BOOL WINAPI hookflushfilebuffers(HANDLE h)
{
    return failsnow(faultflush) ? FALSE : realflushfilebuffers(h);
}

BOOL WINAPI hookmovefileexw(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    // what a player that holds the file without sharing its deletion gives
    return failsnow(faultmove, ERROR_SHARING_VIOLATION) ? FALSE : realmovefileexw(from, to, flags);
}

BOOL WINAPI hooksetfileinformationbyhandle(HANDLE h, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                           DWORD size)
{
    return failsnow(faultinfo, ERROR_ACCESS_DENIED)
               ? FALSE
               : realsetfileinformationbyhandle(h, kind, info, size);
}

BOOL WINAPI hooksetfileattributesw(LPCWSTR name, DWORD attributes)
{
    return failsnow(faultattributes, ERROR_ACCESS_DENIED)
               ? FALSE
               : realsetfileattributesw(name, attributes);
}

// Points the DLL's import of func from dllname at hook. Returns false if it
// imports no such function by name.
bool hookimport(HMODULE dll, const char *dllname, const char *func, void *hook)
{
    // A module handle is the address the module is loaded at, and the offsets in its headers count
    // from there.
    BYTE *base = reinterpret_cast<BYTE *>(dll);
    IMAGE_NT_HEADERS *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(
        base + reinterpret_cast<IMAGE_DOS_HEADER *>(base)->e_lfanew);
    IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    IMAGE_IMPORT_DESCRIPTOR *imp =
        reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress);
    // A descriptor with a zero Name ends the table; a zero VirtualAddress means the DLL has no
    // import table at all.
    for (; dir.VirtualAddress && imp->Name; imp++) {
        if (lstrcmpiA(reinterpret_cast<char *>(base + imp->Name), dllname) != 0)
            continue;
        // The two arrays run in parallel: this one still holds the names after loading, while
        // slots holds the addresses the DLL calls through, so both must advance together.
        IMAGE_THUNK_DATA *names =
            reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->OriginalFirstThunk);
        IMAGE_THUNK_DATA *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; names++, slots++) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            IMAGE_IMPORT_BY_NAME *byname =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (strcmp(reinterpret_cast<char *>(byname->Name), func) != 0)
                continue;
            DWORD old;
            // The loader may leave this page read-only, so it is made writable for the one pointer
            // and then given its old protection back.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(hook);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            return true;
        }
    }
    return false;
}

} // namespace

// Only this DLL's table changes, so the real pointers above still reach KERNEL32 and the hooks do
// not call themselves. Handles the DLL opened earlier are not in the ledger. Returns true if at
// least one import was found.
bool hookimports(HMODULE dll)
{
    const struct {
        const char *name;
        void *hook;
    } hooks[] = {
        {"CreateFileW", reinterpret_cast<void *>(hookcreatefilew)},
        {"CreateFileMappingA", reinterpret_cast<void *>(hookcreatefilemappinga)},
        {"CloseHandle", reinterpret_cast<void *>(hookclosehandle)},
        {"ReadFile", reinterpret_cast<void *>(hookreadfile)},
        {"WriteFile", reinterpret_cast<void *>(hookwritefile)},
        {"SetFilePointerEx", reinterpret_cast<void *>(hooksetfilepointerex)},
        {"SetEndOfFile", reinterpret_cast<void *>(hooksetendoffile)},
        {"FlushFileBuffers", reinterpret_cast<void *>(hookflushfilebuffers)},
        {"MoveFileExW", reinterpret_cast<void *>(hookmovefileexw)},
        {"SetFileInformationByHandle", reinterpret_cast<void *>(hooksetfileinformationbyhandle)},
        {"SetFileAttributesW", reinterpret_cast<void *>(hooksetfileattributesw)},
    };
    bool any = false;
    // hookimport stands left of the || so that it runs for each row; the other way round, the
    // first success would skip the rest.
    for (const auto &h : hooks)
        any = hookimport(dll, "KERNEL32.dll", h.name, h.hook) || any;
    return any;
}

void setwinnames(bool on)
{
    winnames = on;
}

void printlastname()
{
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so the longest name fits with its zero.
    static char utf8[32768 * 3];
    WideCharToMultiByte(CP_UTF8, 0, lastname, -1, utf8, sizeof utf8, NULL, NULL);
    fputs(":lastname ", stdout);
    printescaped(reinterpret_cast<unsigned char *>(utf8));
    putchar('\n');
}

// Replaces a fault still pending under the same name. nth must be at least 1, as 0 leaves nothing
// armed; returns false for a name not in the table.
bool setfault(const char *name, int nth, int bytes)
{
    for (fault &f : faults) {
        if (strcmp(f.name, name) != 0)
            continue;
        f.bytes = static_cast<DWORD>(bytes);
        // Armed after bytes is stored, so a thread that strikes finds the new amount.
        InterlockedExchange(&f.countdown, nth);
        return true;
    }
    return false;
}

void printhandles()
{
    // Held across both reads so that the two counts belong to the same moment.
    AcquireSRWLockShared(&ownedlock);
    printf(":handles open=%d foreign=%d\n", ownedcount, foreigncloses);
    ReleaseSRWLockShared(&ownedlock);
}
