// simprobes.cpp - clientsim: what the system says of the DLL, its code page and the process
#include "clientsim.h"

#include <stdio.h>

#include <psapi.h>

#include "lineescape.h"

namespace
{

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
    // The count is followed by that many entries; the array of one only names where they start, so
    // the loop below indexes past its declared bound into the room the system filled.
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
    // The needed size is not known beforehand, so the room starts at 1 MiB and doubles, up to 256
    // MiB, while the system says it is too small. The starting status lets the first pass run; a
    // failed allocation sets -1, which ends the loop.
    while (query && status == lengthmismatch && size <= (1u << 28)) {
        VirtualFree(room, 0, MEM_RELEASE);
        room = VirtualAlloc(NULL, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
        status = room ? query(systemhandleinformation, room, size, &got) : -1;
        size *= 2;
    }
    long n = -1;
    // A missing query function, a failed allocation, another error or a list too large for the
    // last try all skip the count and leave -1.
    if (room && status == 0) {
        const list *l = static_cast<const list *>(room);
        n = 0;
        for (ULONG i = 0; i < l->count; i++)
            n += l->entries[i].pid == GetCurrentProcessId();
    }
    VirtualFree(room, 0, MEM_RELEASE);
    return n;
}

} // namespace

void printversion(host &h)
{
    static char info[8192];
    DWORD size = GetFileVersionInfoSizeA(h.dllpath, NULL);
    VS_FIXEDFILEINFO *fixed = NULL;
    UINT len = 0;
    char *name = NULL, *description = NULL;
    // The order matters: each step needs the one before it. The three pointers end up pointing
    // into info, so it must stay untouched until the line is printed.
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(h.dllpath, 0, size, info) ||
        !VerQueryValueA(info, "\\", reinterpret_cast<void **>(&fixed), &len) ||
        !VerQueryValueA(info, "\\StringFileInfo\\040904B0\\OriginalFilename",
                        reinterpret_cast<void **>(&name), &len) ||
        !VerQueryValueA(info, "\\StringFileInfo\\040904B0\\FileDescription",
                        reinterpret_cast<void **>(&description), &len)) {
        puts(":version missing");
        return;
    }
    DWORD parts[4] = {fixed->dwFileVersionMS, fixed->dwFileVersionLS, fixed->dwProductVersionMS,
                      fixed->dwProductVersionLS};
    // Each DWORD holds two numbers, the high word first: 0x00010002 prints as 1.2.
    printf(":version file=%u.%u.%u.%u product=%u.%u.%u.%u name=%s description=%s\n",
           HIWORD(parts[0]), LOWORD(parts[0]), HIWORD(parts[1]), LOWORD(parts[1]), HIWORD(parts[2]),
           LOWORD(parts[2]), HIWORD(parts[3]), LOWORD(parts[3]), name, description);
}

void tocp(const char *text)
{
    static wchar_t wide[datasize];
    // The length -1 makes n count the closing zero, hence i + 1 < n below: "abc" gives 4 and three
    // turns. Invalid UTF-8 gives 0, and the line is then just ":tocp".
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, datasize);
    fputs(":tocp", stdout);
    for (int i = 0; i + 1 < n; i++) {
        // A character above U+FFFF is a surrogate pair and must be converted whole: U+1F600 is
        // D83D DE00, two units.
        int units = wide[i] >= 0xD800 && wide[i] <= 0xDBFF ? 2 : 1;
        char out[8];
        BOOL useddefault = FALSE;
        // Without WC_NO_BEST_FIT_CHARS a lookalike could stand in for a character the code page
        // lacks, and useddefault would stay FALSE.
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
    // Closed at once, so that the probe neither keeps the section alive nor adds to the handles
    // usage counts.
    if (s)
        CloseHandle(s);
}

void printacp(host &, char *)
{
    printf(":acp %u\n", GetACP());
}
