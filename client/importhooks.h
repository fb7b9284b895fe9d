// importhooks.h - clientsim's hooks on the DLL's own imports: Windows' MAX_PATH rule for
// CreateFileW, file calls that fail on demand, and a count of the handles the DLL owns
#pragma once

#include <windows.h>

// Points the DLL's imports of the hooked KERNEL32 functions at the hooks.
// Returns false if it imports none of them. Every hook passes the call on
// unchanged until a directive below asks otherwise.
bool hookimports(HMODULE dll);

// With on, the DLL's CreateFileW refuses, as Windows does (wine does not),
// a name of MAX_PATH characters or more without the \\?\ prefix.
void setwinnames(bool on);

// Prints ":lastname" and the last name the DLL gave CreateFileW, as UTF-8.
void printlastname();

// Makes the nth call from now (1: the next) of the DLL's import name fail:
// ReadFile and WriteFile move the first bytes of what they were asked for
// and then fail, CloseHandle closes the handle and then reports an error,
// SetFilePointerEx, SetEndOfFile, FlushFileBuffers, MoveFileExW (a sharing
// violation), SetFileInformationByHandle and SetFileAttributesW (access
// denied) fail without doing anything. Returns false if name is not one of
// them.
bool setfault(const char *name, int nth, int bytes);

// Prints ":handles open=N foreign=M": the handles the DLL opened (files and
// sections) and has not closed yet, and the closes it made of a handle it
// did not own at that moment (closed already, or never its own).
void printhandles();
