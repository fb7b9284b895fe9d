// fileio.h - the few raw-byte file operations under the reader and the writer
#pragma once

#include <stdint.h>

#include "pathcoding.h"

// An open file, or rawnone. Files are never created, but by rawcreatebeside.
typedef intptr_t rawfile;
constexpr rawfile rawnone = -1;

// Opens the existing file path names for reading raw bytes, denying other
// processes nothing. Returns rawnone on failure.
rawfile rawopenread(const pathname &path);

// Opens an existing regular file for reading and writing raw bytes without
// truncating it; reads and writes happen where the file is positioned. On
// Windows other processes may go on reading and deleting the file but not
// writing it, and a file that another process has open for writing is
// refused; on POSIX systems the file is locked (flock) against every other
// writer of this layer until it is closed, the open waiting its turn, and
// where the name no longer names the file once the lock is had (another
// save put a new file under it meanwhile), the new file is opened. Returns rawnone on failure, and
// for a directory, a device, a pipe or a console, which are left untouched. Where found is given,
// *found is the reading of path's bytes that named the file (a code page name that Windows found
// only as UTF-8 is pathutf8): the one rawcreatebeside and rawreplace must be given, so that the
// name swapped is the name opened.
rawfile rawopenwrite(const pathname &path, pathcoding *found = 0);

// What rawseekend returns when it cannot position the file.
constexpr int64_t seekbeforestart = -1; // the file is shorter than -offset
constexpr int64_t seekrefused = -2;     // the system refused for another reason

// Positions f at offset bytes from its end (offset <= 0). Returns the new
// position from the start, seekbeforestart if it would lie before the start,
// or seekrefused if the system refuses otherwise (an I/O error); the position
// is then unchanged. Positions are 64-bit.
int64_t rawseekend(rawfile f, int64_t offset);

// Positions f at pos bytes from its start (pos >= 0, past the end allowed).
// Returns pos, or seekrefused.
int64_t rawseekto(rawfile f, int64_t pos);

// Reads up to n bytes. Returns the count read, which is less than n at the
// end of the file or when an error stopped the read part-way, or -1 if an
// error came before any byte.
int rawread(rawfile f, void *buf, int n);

// Writes n bytes. Returns the count written, which is less than n when the
// write stopped part-way, or -1 if nothing could be written.
int rawwrite(rawfile f, const void *buf, int n);

// Writes n bytes at pos bytes from the start of f: one call on POSIX
// systems (pwrite), a positioning and a write on Windows. Returns as
// rawwrite does, -1 also where the positioning is refused. Where f is
// positioned after it is unspecified.
int rawwriteat(rawfile f, int64_t pos, const void *buf, int n);

// Cuts f to size bytes. Returns 0, or -1 on failure.
int rawtruncate(rawfile f, int64_t size);

// Closes f. Returns 0, or -1 if the system reports an error on close.
int rawclose(rawfile f);

// Makes what was written to f reach the disk before this returns. Returns 0,
// or -1 if the system reports that it could not.
int rawflush(rawfile f);

// What a file's size and last write time tell of it: a file another
// program changed shows a stamp of its own.
struct rawstamp {
    int64_t size;
    int64_t written; // the last write time, in the system's own units
};

// Puts f's stamp in *stamp. Returns 0, or -1.
int rawstampof(rawfile f, rawstamp *stamp);

// A file written anew, to take the place of another in one step.
struct rawnewfile;

// Creates an empty file in the folder of the file path names (opened as
// original; path's coding is taken as it is), open for writing by this call
// alone, that no process killed before rawreplace leaves behind where the
// system allows: on Windows a hidden ".tavisk-XXXXXXXX.tmp" marked to be
// deleted when its handle closes, on Linux a file without a name until the
// swap (else such a name, made with O_EXCL and locked while it is written).
// On POSIX systems it takes the original's mode, and its owner and group
// where the system lets this process give them. Returns NULL on failure
// (rawlasterror says why: a folder that cannot be written is rawreadonly,
// and a file with more than one name, hard links, is rawlinks: a new file
// would take one of its names and leave the others the old file).
rawnewfile *rawcreatebeside(const pathname &path, rawfile original);

// The new file's handle, for rawwrite, rawflush and the rest; never to be
// closed but by rawreplace or rawdiscard.
rawfile rawnewhandle(const rawnewfile *n);

// What rawreplace did.
enum rawswap {
    swapdone,    // the new file has the original's name; the original is gone
    swapnone,    // nothing changed: the new file is deleted, the original as it was
    swapreplaced // as swapnone: the name names another file than the one copied
};

// Puts the new file in the place of the file path names by one rename over it, where that name
// still names the file rawcreatebeside was given (its identity: device and inode, volume and file
// index), else none (swapreplaced): the save of another program that put a new file there meanwhile
// is never undone. A name that is a symbolic link is the link's target's throughout: the link stays
// a link. so that at no instant is the name without a whole file, old or new. Before it the new
// file takes what users see of the original: on Windows its attributes and creation time (a
// read-only attribute once the new file has the name), on POSIX systems the mode and owner of
// rawcreatebeside. Not carried: the security descriptor (the new file takes its folder's, as any
// file made there) and alternate data streams. On POSIX systems the folder is flushed after the
// rename. n is freed whatever the result.
// original, the file copied, is closed on every path: on Windows before the
// rename, on POSIX systems after it, so that its lock holds every other
// save of this layer off until the name has the new file.
rawswap rawreplace(rawnewfile *n, const pathname &path, rawfile original);

// Closes and deletes the new file, and frees n.
void rawdiscard(rawnewfile *n);

// Deletes the new files (rawcreatebeside's names) in the folder of the file
// path names that no process holds open: those of saves that were killed or
// crashed. Returns how many it deleted. Never a file another name's.
int rawsweep(const pathname &path);

// Creates the file path names, which must not exist yet, empty and open for
// writing raw bytes; path's coding is taken as it is (a name is made, not
// looked up). Other processes may read it while it is written. Returns
// rawnone on failure: a name that exists already (rawexists), a folder that
// refuses a new file (rawreadonly), one that is missing (rawmissing), and on
// Windows a device's name (rawdevice), which names no file in any folder.
rawfile rawcreatenew(const pathname &path);

// Deletes the file path names (taken as rawcreatenew takes it). Returns 0,
// or -1 if the system refuses.
int rawremove(const pathname &path);

// Why an open of this layer failed, as far as a script can act on it.
enum rawerror {
    rawmissing,  // no file of that name, or no such folder on the way to it
    rawfolder,   // the name is a folder
    rawdevice,   // a device, pipe or console, which rawopenwrite refuses
    rawreadonly, // the file is read-only, or the system denies writing it
    rawheld,     // another program has it open in a way that excludes this one
    rawexists,   // a file to be made is there already
    rawlinks,    // the file has more than one name, which a new file would part
    rawother     // anything else (a name too long, no text of the code page, ...)
};

// Returns why the last rawopenread, rawopenwrite, rawcreatebeside or rawcreatenew of this
// thread failed;
// only meaningful right after the failure, before any other system call.
rawerror rawlasterror();
