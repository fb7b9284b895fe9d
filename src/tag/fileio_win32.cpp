// fileio_win32.cpp - the raw-byte file layer on Windows
#include "fileio.h"

#include <windows.h>

// Current clients hand a plug-in its text as UTF-8, which the ANSI API does
// not find when a name holds letters outside the code page. Such a name is
// opened a second time through the wide API; a name that opens as it
// arrived is never reinterpreted.
static bool widensutf8(const char *path, wchar_t *wide, int widecount)
{
    bool high = false;
    for (const char *c = path; *c; c++)
        if (static_cast<unsigned char>(*c) >= 0x80)
            high = true;
    if (!high)
        return false;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, widecount) > 0;
}

static rawfile openexisting(const char *path, DWORD access)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileA(path, access, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        wchar_t wide[MAX_PATH * 4];
        if (widensutf8(path, wide, MAX_PATH * 4))
            h = CreateFileW(wide, access, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    }
    return h == INVALID_HANDLE_VALUE ? rawnone : reinterpret_cast<rawfile>(h);
}

static HANDLE handleof(rawfile f)
{
    return reinterpret_cast<HANDLE>(f);
}

rawfile rawopenread(const char *path)
{
    return openexisting(path, GENERIC_READ);
}

rawfile rawopenwrite(const char *path)
{
    return openexisting(path, GENERIC_READ | GENERIC_WRITE);
}

int64_t rawseekend(rawfile f, int64_t offset)
{
    // the 64-bit call: a 32-bit SetFilePointer fails past 4 GiB on Windows
    LARGE_INTEGER move, pos;
    move.QuadPart = offset;
    if (!SetFilePointerEx(handleof(f), move, &pos, FILE_END))
        return -1;
    return pos.QuadPart;
}

int rawread(rawfile f, void *buf, int n)
{
    DWORD got = 0;
    if (!ReadFile(handleof(f), buf, static_cast<DWORD>(n), &got, NULL))
        return got ? static_cast<int>(got) : -1;
    return static_cast<int>(got);
}

int rawwrite(rawfile f, const void *buf, int n)
{
    DWORD put = 0;
    if (!WriteFile(handleof(f), buf, static_cast<DWORD>(n), &put, NULL))
        return put ? static_cast<int>(put) : -1;
    return static_cast<int>(put);
}

int rawtruncate(rawfile f, int64_t size)
{
    LARGE_INTEGER pos;
    pos.QuadPart = size;
    if (!SetFilePointerEx(handleof(f), pos, NULL, FILE_BEGIN) || !SetEndOfFile(handleof(f)))
        return -1;
    return 0;
}

int rawclose(rawfile f)
{
    return CloseHandle(handleof(f)) ? 0 : -1;
}
