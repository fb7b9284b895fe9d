// fileio_win32.cpp - the raw-byte file layer on Windows
#include "fileio.h"

#include <windows.h>

#include <string.h>

// The longest name Windows opens, in UTF-16 units with its zero.
constexpr int widemax = 32768;

// One call's name, never shared: calls may run on several threads at once.
// A name of everyday length stays on the caller's stack, which on a worker
// thread of the client is small; a longer one takes heap for the call.
struct namebuf {
    wchar_t local[MAX_PATH];
    wchar_t *heap;
};

static wchar_t *roomfor(namebuf &b, int count)
{
    if (count <= MAX_PATH)
        return b.local;
    b.heap = static_cast<wchar_t *>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(wchar_t)));
    return b.heap;
}

static void release(namebuf &b)
{
    if (b.heap)
        HeapFree(GetProcessHeap(), 0, b.heap);
}

static bool absolute(const wchar_t *name)
{
    bool drive = name[0] && name[1] == L':' && (name[2] == L'\\' || name[2] == L'/');
    return drive || (name[0] == L'\\' && name[1] == L'\\');
}

// The prefixes of a name in its long form: \\?\ before a drive; \\?\UNC over
// the first backslash of \\server\share, whose second one follows it.
static const wchar_t longprefix[] = L"\\\\?\\";
static const wchar_t uncprefix[] = L"\\\\?\\UNC";
constexpr int longprefixlen = 4;
constexpr int uncprefixlen = 7;
constexpr int uncoverlap = 1; // the backslash of \\server that \\?\UNC covers
constexpr int prefixroom = uncprefixlen + 1;

// Windows refuses a name of MAX_PATH characters or more unless it is given
// in its \\?\ form, which takes the full path, without / or relative parts,
// as GetFullPathNameW makes it. Which form a name needs is decided by the
// name as sent and by its full path: a name of MAX_PATH units that the full
// path shortens (a trailing "." or " ") is refused all the same. Devices and
// names already in that form are left as they came.
static const wchar_t *longform(const wchar_t *name, namebuf &full)
{
    int sent = lstrlenW(name);
    // making a name full never lengthens one that is absolute already
    if (sent < MAX_PATH && absolute(name))
        return name;
    if (name[0] == L'\\' && name[1] == L'\\' && (name[2] == L'?' || name[2] == L'.'))
        return name;
    DWORD need = GetFullPathNameW(name, 0, NULL, NULL);
    if (need == 0 || need > static_cast<DWORD>(widemax - prefixroom) ||
        (need <= MAX_PATH && sent < MAX_PATH))
        return name;
    wchar_t *room = roomfor(full, static_cast<int>(need) + prefixroom);
    if (!room)
        return name;
    wchar_t *at = room + prefixroom;
    DWORD n = GetFullPathNameW(name, need, at, NULL);
    if (n == 0 || n >= need || (n < MAX_PATH && sent < MAX_PATH))
        return name;
    if (at[0] == L'\\' && at[1] == L'\\') { // \\server\share\...
        at -= uncprefixlen - uncoverlap;
        memcpy(at, uncprefix, uncprefixlen * sizeof(wchar_t));
    } else {
        at -= longprefixlen;
        memcpy(at, longprefix, longprefixlen * sizeof(wchar_t));
    }
    return at;
}

// Converts the name's bytes in codepage to UTF-16 in storage of this call,
// with its zero. Returns NULL if they are no text of codepage or too long.
static wchar_t *widename(const pathname &path, UINT codepage, namebuf &wide)
{
    DWORD strict = codepage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    // a length of -1 converts the zero byte too; an explicit one does not
    int ends = path.length == pathtozero ? 0 : 1;
    int n =
        MultiByteToWideChar(codepage, strict, path.bytes, path.length, wide.local, MAX_PATH - ends);
    wchar_t *name = wide.local;
    if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        int count = MultiByteToWideChar(codepage, strict, path.bytes, path.length, NULL, 0);
        name = count > 0 && count + ends <= widemax ? roomfor(wide, count + ends) : NULL;
        n = name ? MultiByteToWideChar(codepage, strict, path.bytes, path.length, name, count) : 0;
    }
    if (n == 0)
        return NULL;
    if (ends)
        name[n] = 0;
    return name;
}

static HANDLE openname(const pathname &path, UINT codepage, DWORD access, DWORD share,
                       DWORD disposition = OPEN_EXISTING)
{
    namebuf wide = {}, full = {};
    HANDLE h = INVALID_HANDLE_VALUE;
    wchar_t *name = widename(path, codepage, wide);
    const wchar_t *opened = name ? longform(name, full) : NULL;
    if (opened)
        h = CreateFileW(opened, access, share, NULL, disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD error = GetLastError();
    // Windows says "access denied" for a folder, a read-only file and a file
    // its rights forbid alike; the attributes tell the first two apart
    if (opened && h == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
        DWORD attributes = GetFileAttributesW(opened);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            error = ERROR_DIRECTORY;
        else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            error = ERROR_WRITE_PROTECT;
    }
    release(full);
    release(wide);
    SetLastError(error);
    return h;
}

static bool hashighbyte(const pathname &path)
{
    for (int i = 0; path.length == pathtozero ? path.bytes[i] != 0 : i < path.length; i++)
        if (static_cast<unsigned char>(path.bytes[i]) >= 0x80)
            return true;
    return false;
}

static rawfile openexisting(const pathname &path, DWORD access, DWORD share, pathcoding *found)
{
    HANDLE h = openname(path, path.coding == pathutf8 ? CP_UTF8 : CP_ACP, access, share);
    *found = path.coding;
    // A client that sent UTF-8 without saying so: looked up once more, but
    // only where the code page's reading names no file at all. A file that
    // exists and refuses (access denied, a sharing violation) is the answer.
    DWORD error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (path.coding == pathcodepage &&
        (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && hashighbyte(path)) {
        h = openname(path, CP_UTF8, access, share);
        *found = pathutf8;
    }
    return h == INVALID_HANDLE_VALUE ? rawnone : reinterpret_cast<rawfile>(h);
}

static HANDLE handleof(rawfile f)
{
    return reinterpret_cast<HANDLE>(f);
}

rawfile rawopenread(const pathname &path)
{
    pathcoding found;
    return openexisting(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        &found);
}

// True if the last part of the name, before any extension and the blanks
// before it, is one of the names Windows keeps for its devices in every
// folder (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9).
static bool devicename(const pathname &path)
{
    const char *b = path.bytes;
    int n = path.length == pathtozero ? lstrlenA(b) : path.length;
    int start = n;
    while (start > 0 && b[start - 1] != '\\' && b[start - 1] != '/' && b[start - 1] != ':')
        start--;
    int end = start;
    while (end < n && b[end] != '.')
        end++;
    while (end > start && b[end - 1] == ' ')
        end--;
    char base[5] = {};
    if (end - start < 3 || end - start > 4)
        return false;
    for (int i = start; i < end; i++)
        base[i - start] = static_cast<char>(b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i]);
    static const char *const three[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char *d : three)
        if (end - start == 3 && memcmp(base, d, 3) == 0)
            return true;
    return end - start == 4 && (memcmp(base, "COM", 3) == 0 || memcmp(base, "LPT", 3) == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

rawfile rawopenwrite(const pathname &path, pathcoding *found)
{
    // a device's name: refused as the device it names, whether the system
    // would open it (NUL) or refuse it for another reason first (CON)
    if (devicename(path)) {
        SetLastError(ERROR_BAD_FILE_TYPE);
        return rawnone;
    }
    pathcoding coding;
    // no FILE_SHARE_WRITE: a download still writing the file keeps it, and
    // nobody writes into it while the block goes in
    rawfile f = openexisting(path, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, found ? found : &coding);
    // NUL, CON, a pipe: opened, they swallow the block and report success
    if (f != rawnone && GetFileType(handleof(f)) != FILE_TYPE_DISK) {
        CloseHandle(handleof(f));
        SetLastError(ERROR_BAD_FILE_TYPE);
        return rawnone;
    }
    return f;
}

int64_t rawseekend(rawfile f, int64_t offset)
{
    // the 64-bit call: a 32-bit SetFilePointer fails past 4 GiB on Windows
    LARGE_INTEGER move, pos;
    move.QuadPart = offset;
    if (!SetFilePointerEx(handleof(f), move, &pos, FILE_END))
        return GetLastError() == ERROR_NEGATIVE_SEEK ? seekbeforestart : seekrefused;
    return pos.QuadPart;
}

int64_t rawseekto(rawfile f, int64_t pos)
{
    LARGE_INTEGER move, at;
    move.QuadPart = pos;
    if (!SetFilePointerEx(handleof(f), move, &at, FILE_BEGIN))
        return seekrefused;
    return at.QuadPart;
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

int rawwriteat(rawfile f, int64_t pos, const void *buf, int n)
{
    // positioned, then written: an offset in the write's own call costs wine
    // about 15 us more than the two calls (BENCHMARKS.md)
    if (rawseekto(f, pos) != pos)
        return -1;
    return rawwrite(f, buf, n);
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

int rawflush(rawfile f)
{
    return FlushFileBuffers(handleof(f)) ? 0 : -1;
}

int rawstampof(rawfile f, rawstamp *stamp)
{
    // the two small queries, not GetFileInformationByHandle, which under wine
    // finds the volume's serial number too and costs 600 us to their 2
    FILE_STANDARD_INFO standard;
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(handleof(f), FileStandardInfo, &standard, sizeof standard) ||
        !GetFileInformationByHandleEx(handleof(f), FileBasicInfo, &basic, sizeof basic))
        return -1;
    stamp->size = standard.EndOfFile.QuadPart;
    stamp->written = basic.LastWriteTime.QuadPart;
    return 0;
}

// The new file and the original, by the names the system was given: both
// full and in the form longform makes, in one heap block after the record.
struct rawnewfile {
    HANDLE h;
    DWORD attributes;   // the original's, for the new file once it is whole
    FILETIME created;   // the original's creation time, likewise
    LONGLONG index;     // the original's identity, which its name must still have at the swap
    bool deleteonclose; // the system will delete the new file when h closes
    wchar_t *original;
    wchar_t *name;
};

// What is put after the folder of the original: ".tavisk-" and eight hex
// digits, ".tmp", and the zero.
static const wchar_t newprefix[] = L".tavisk-";
constexpr int newprefixlen = sizeof newprefix / sizeof newprefix[0] - 1;
constexpr int newhexlen = 8;
constexpr int newnamelen = newprefixlen + newhexlen + 4;

// The length of the folder part of name, its last separator included.
static int folderlength(const wchar_t *name)
{
    int n = lstrlenW(name);
    while (n > 0 && name[n - 1] != L'\\' && name[n - 1] != L'/' && name[n - 1] != L':')
        n--;
    return n;
}

// Marks the open file h to be deleted when its last handle closes, or takes
// the mark off. Returns false where the system refuses.
static bool markdelete(HANDLE h, bool on)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = on;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// The name the file open as h has at the end of its links, into b: where
// the name it was opened by is a symbolic link, its target, so that the
// new file takes the target's place and the link stays a link. NULL where
// the system cannot tell.
static const wchar_t *finalname(HANDLE h, namebuf &b)
{
    DWORD need = GetFinalPathNameByHandleW(h, b.local, MAX_PATH, VOLUME_NAME_DOS);
    if (need == 0)
        return NULL;
    if (need < MAX_PATH)
        return b.local;
    wchar_t *room = roomfor(b, static_cast<int>(need) + 1);
    return room && GetFinalPathNameByHandleW(h, room, need + 1, VOLUME_NAME_DOS) != 0 ? room : NULL;
}

// The last part of a name, after its last backslash or slash.
static const wchar_t *lastpart(const wchar_t *name)
{
    const wchar_t *last = name;
    for (const wchar_t *c = name; *c; c++)
        if (*c == L'\\' || *c == L'/')
            last = c + 1;
    return last;
}

// The file index of the file open as h, its identity on its volume: the
// name and the file copied share a folder, and so a volume. Asked of the
// system as FileInternalInformation, which costs a microsecond under wine
// where GetFileInformationByHandle, which finds the volume's serial number
// too, costs 600. Returns false where the system cannot tell.
static bool indexof(HANDLE h, LONGLONG *index)
{
    typedef LONG(WINAPI * queryfile)(HANDLE, void *, void *, ULONG, int);
    static queryfile query = reinterpret_cast<queryfile>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
    constexpr int fileinternalinformation = 6;
    ULONG_PTR status[2];
    LARGE_INTEGER number;
    if (query && query(h, status, &number, sizeof number, fileinternalinformation) == 0) {
        *index = number.QuadPart;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return false;
    *index = static_cast<LONGLONG>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

rawnewfile *rawcreatebeside(const pathname &path, rawfile original)
{
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    LONGLONG index;
    if (!GetFileInformationByHandleEx(handleof(original), FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(handleof(original), FileStandardInfo, &standard,
                                      sizeof standard) ||
        !indexof(handleof(original), &index))
        return NULL;
    // a new file would take this name and leave the others the old file
    if (standard.NumberOfLinks > 1) {
        SetLastError(ERROR_TOO_MANY_LINKS);
        return NULL;
    }
    namebuf wide = {}, full = {}, target = {};
    rawnewfile *n = NULL;
    // the name the original was opened by (rawopenwrite's found coding)
    wchar_t *name = widename(path, path.coding == pathutf8 ? CP_UTF8 : CP_ACP, wide);
    const wchar_t *opened = name ? longform(name, full) : NULL;
    // a name that is a link to a file of another name (an NTFS symbolic link,
    // a Unix one under wine, which marks it as no reparse point) ends in the
    // target's name; a link to the file's folder, a mapped drive, ends alike
    const wchar_t *final = opened ? finalname(handleof(original), target) : NULL;
    if (final && lstrcmpiW(lastpart(final), lastpart(opened)) != 0)
        opened = final;
    DWORD error = ERROR_INVALID_NAME;
    int len = opened ? lstrlenW(opened) : 0, folder = opened ? folderlength(opened) : 0;
    if (opened) {
        SIZE_T bytes = sizeof(rawnewfile) + (len + 1 + folder + newnamelen + 1) * sizeof(wchar_t);
        n = static_cast<rawnewfile *>(HeapAlloc(GetProcessHeap(), 0, bytes));
        error = ERROR_NOT_ENOUGH_MEMORY;
    }
    if (n) {
        n->original = reinterpret_cast<wchar_t *>(n + 1);
        memcpy(n->original, opened, (len + 1) * sizeof(wchar_t));
        n->name = n->original + len + 1;
        memcpy(n->name, opened, folder * sizeof(wchar_t));
        n->h = INVALID_HANDLE_VALUE;
        n->attributes = basic.FileAttributes;
        n->created.dwLowDateTime = basic.CreationTime.LowPart;
        n->created.dwHighDateTime = static_cast<DWORD>(basic.CreationTime.HighPart);
        n->index = index;
        static volatile LONG serial;
        constexpr int tries = 16;
        for (int i = 0; i < tries && n->h == INVALID_HANDLE_VALUE; i++) {
            unsigned tag = GetCurrentProcessId() * 2654435761u ^ GetTickCount() ^
                           static_cast<unsigned>(InterlockedIncrement(&serial)) << 20;
            wchar_t *at = n->name + folder;
            memcpy(at, newprefix, newprefixlen * sizeof(wchar_t));
            at += newprefixlen;
            for (int k = newhexlen - 1; k >= 0; k--)
                *at++ = L"0123456789abcdef"[tag >> (4 * k) & 0xF];
            memcpy(at, L".tmp", 5 * sizeof(wchar_t));
            // CREATE_NEW: a name that some file has already is never opened;
            // no sharing: rawsweep cannot delete it while it is written
            n->h = CreateFileW(n->name, GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN, NULL);
            error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                break;
        }
        if (n->h == INVALID_HANDLE_VALUE) {
            HeapFree(GetProcessHeap(), 0, n);
            n = NULL;
        } else {
            // a process killed from here on leaves nothing: its handle's
            // close deletes the file. Where the system cannot mark it,
            // rawsweep takes the file after a kill
            n->deleteonclose = markdelete(n->h, true);
        }
    }
    release(target);
    release(full);
    release(wide);
    if (!n)
        SetLastError(error == ERROR_ACCESS_DENIED ? ERROR_WRITE_PROTECT : error);
    return n;
}

// A name without the \\?\ of its long form, for comparing two forms of one name.
static const wchar_t *shortform(const wchar_t *name)
{
    return name[0] == L'\\' && name[1] == L'\\' && name[2] == L'?' && name[3] == L'\\' ? name + 4
                                                                                       : name;
}

// True if the name still names the file the new file was made for, open as
// original: no other program has put a file of its own there since. Where
// the file open still has a name and it is this one, asked of the handle
// (two small queries); where that does not tell (a mapped drive's file is
// named by its share), by the index of the file the name opens.
static bool stillnamed(const rawnewfile *n, HANDLE original)
{
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(original, FileStandardInfo, &standard, sizeof standard) ||
        standard.DeletePending || standard.NumberOfLinks == 0)
        return false; // renamed over: the file copied has no name left
    namebuf b = {};
    const wchar_t *now = finalname(original, b);
    bool same = now && lstrcmpiW(shortform(now), shortform(n->original)) == 0;
    release(b);
    if (same)
        return true;
    HANDLE h = CreateFileW(n->original, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LONGLONG index;
    same = indexof(h, &index) && index == n->index;
    CloseHandle(h);
    return same;
}

rawfile rawnewhandle(const rawnewfile *n)
{
    return reinterpret_cast<rawfile>(n->h);
}

// Deletes the closed file name, clearing a read-only attribute that refuses
// it. Returns false where it is still there.
static bool deletename(const wchar_t *name)
{
    if (DeleteFileW(name))
        return true;
    return GetLastError() == ERROR_ACCESS_DENIED &&
           SetFileAttributesW(name, FILE_ATTRIBUTE_NORMAL) && DeleteFileW(name);
}

// FILE_RENAME_INFO with its flags, as Windows 10 reads it for FileRenameInfoEx
// (mingw's headers know only the older form, a BOOLEAN where the flags are).
struct renameinfoex {
    DWORD flags;
    HANDLE root;
    DWORD length; // the name's bytes, without its zero
    WCHAR name[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS renameinfoexclass = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD renamereplace = 0x1, renameposix = 0x2;

// Renames the file open as h to name, replacing a file there that others
// hold open with delete sharing. Returns false where the system refuses,
// that form included (before Windows 10 1709, some file systems, wine).
static bool renameopen(HANDLE h, const wchar_t *name)
{
    int len = lstrlenW(name);
    SIZE_T bytes = sizeof(renameinfoex) + len * sizeof(wchar_t);
    renameinfoex *info = static_cast<renameinfoex *>(HeapAlloc(GetProcessHeap(), 0, bytes));
    if (!info)
        return false;
    info->flags = renamereplace | renameposix;
    info->root = NULL;
    info->length = static_cast<DWORD>(len * sizeof(wchar_t));
    memcpy(info->name, name, (len + 1) * sizeof(wchar_t));
    bool done = SetFileInformationByHandle(h, renameinfoexclass, info, static_cast<DWORD>(bytes));
    HeapFree(GetProcessHeap(), 0, info);
    return done;
}

rawswap rawreplace(rawnewfile *n, const pathname &, rawfile original)
{
    // another program's save that put a new file there meanwhile is not
    // undone by this one; then Windows renames over no open file
    bool named = stillnamed(n, handleof(original));
    rawclose(original);
    if (!named) {
        rawdiscard(n);
        return swapreplaced;
    }
    // Made hidden while it was written, it takes the original's attributes
    // and creation time now, through its own handle: a rename carries none
    // of them. A read-only attribute waits for the rename, which it would
    // refuse, and so would a clean-up's delete
    FILE_BASIC_INFO basic = {};
    DWORD attributes = n->attributes & ~FILE_ATTRIBUTE_READONLY;
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    basic.CreationTime.LowPart = n->created.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(n->created.dwHighDateTime);
    // the mark must go before the close, or the close deletes the file
    if (!SetFileInformationByHandle(n->h, FileBasicInfo, &basic, sizeof basic) ||
        (n->deleteonclose && !markdelete(n->h, false))) {
        rawdiscard(n);
        return swapnone;
    }
    n->deleteonclose = false;
    HANDLE h = n->h;
    n->h = INVALID_HANDLE_VALUE;
    // a rename over the original is one step, under wine too (one rename()
    // there; ReplaceFileW is several, with an instant when neither file has
    // the name): from Windows 10 on through the new file's own handle, with
    // POSIX semantics, which replaces a file a player holds open with delete
    // sharing; else, where the system refuses that form, by name, which
    // needs the new file closed
    bool renamed = renameopen(h, n->original);
    if (!CloseHandle(h) ||
        (!renamed &&
         !MoveFileExW(n->name, n->original, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))) {
        rawdiscard(n);
        return swapnone;
    }
    // the bytes have the name now; a read-only attribute the original had
    // can follow. Should the system refuse it, the file is whole and
    // visible, only writable
    if (n->attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(n->original, n->attributes);
    HeapFree(GetProcessHeap(), 0, n);
    return swapdone;
}

void rawdiscard(rawnewfile *n)
{
    DWORD error = GetLastError();
    if (n->h != INVALID_HANDLE_VALUE) {
        // marked or not, the file goes: marked now if it was not
        bool marked = n->deleteonclose || markdelete(n->h, true);
        CloseHandle(n->h);
        if (!marked)
            deletename(n->name);
    } else {
        deletename(n->name);
    }
    HeapFree(GetProcessHeap(), 0, n);
    SetLastError(error);
}

// True if name (without its folder) has the form of a new file's name.
static bool newfilename(const wchar_t *name)
{
    for (int i = 0; i < newprefixlen; i++)
        if (name[i] != newprefix[i])
            return false;
    for (int i = newprefixlen; i < newprefixlen + newhexlen; i++)
        if (!((name[i] >= L'0' && name[i] <= L'9') || (name[i] >= L'a' && name[i] <= L'f')))
            return false;
    return lstrcmpW(name + newprefixlen + newhexlen, L".tmp") == 0;
}

int rawsweep(const pathname &path)
{
    namebuf wide = {}, full = {}, each = {};
    wchar_t *name = widename(path, path.coding == pathutf8 ? CP_UTF8 : CP_ACP, wide);
    const wchar_t *opened = name ? longform(name, full) : NULL;
    int folder = opened ? folderlength(opened) : 0, removed = 0;
    wchar_t *pattern = opened ? roomfor(each, folder + newnamelen + 1) : NULL;
    WIN32_FIND_DATAW found;
    HANDLE search = INVALID_HANDLE_VALUE;
    if (pattern) {
        memcpy(pattern, opened, folder * sizeof(wchar_t));
        memcpy(pattern + folder, L".tavisk-*.tmp", 14 * sizeof(wchar_t));
        search = FindFirstFileW(pattern, &found);
    }
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found)) {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !newfilename(found.cFileName))
            continue;
        memcpy(pattern + folder, found.cFileName, (newnamelen + 1) * sizeof(wchar_t));
        // a save at work holds its file shared with nobody: the delete is
        // refused, and so is the attribute change before a second try
        if (deletename(pattern))
            removed++;
    }
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
    release(each);
    release(full);
    release(wide);
    return removed;
}

static UINT codepageof(const pathname &path)
{
    return path.coding == pathutf8 ? CP_UTF8 : CP_ACP;
}

rawfile rawcreatenew(const pathname &path)
{
    if (devicename(path)) {
        SetLastError(ERROR_BAD_FILE_TYPE);
        return rawnone;
    }
    HANDLE h = openname(path, codepageof(path), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
    return h == INVALID_HANDLE_VALUE ? rawnone : reinterpret_cast<rawfile>(h);
}

int rawremove(const pathname &path)
{
    namebuf wide = {}, full = {};
    wchar_t *name = widename(path, codepageof(path), wide);
    const wchar_t *named = name ? longform(name, full) : NULL;
    bool gone = named && DeleteFileW(named);
    release(full);
    release(wide);
    return gone ? 0 : -1;
}

rawerror rawlasterror()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        return rawmissing;
    case ERROR_DIRECTORY:
        return rawfolder;
    case ERROR_BAD_FILE_TYPE:
        return rawdevice;
    case ERROR_WRITE_PROTECT:
    case ERROR_ACCESS_DENIED:
        return rawreadonly;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return rawheld;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return rawexists;
    case ERROR_TOO_MANY_LINKS:
        return rawlinks;
    default:
        return rawother;
    }
}
