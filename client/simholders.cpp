// simholders.cpp - clientsim: another program that holds a file open, as players and downloads do
#include "clientsim.h"

#include <stdio.h>

#include "lineescape.h"

namespace
{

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

} // namespace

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

void lockdelete(host &h, char *arg)
{
    // a player that lets others read, write, rename and delete the file it plays
    lockfile(h, arg, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
             ":lockdelete");
}

void unlock(host &h, char *)
{
    if (h.lock != INVALID_HANDLE_VALUE)
        CloseHandle(h.lock);
    h.lock = INVALID_HANDLE_VALUE;
    puts(":unlock");
}
