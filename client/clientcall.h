// clientcall.h - calling a plug-in DLL as the client does: the load record, the data buffer
// with guard bytes behind it, and the command signature with its stack check
#pragma once

#include <windows.h>

#include <stdint.h>

// The client's load record (mVersion: low word major, high word minor).
struct loadinfo {
    DWORD mVersion;
    HWND mHwnd;
    BOOL mKeep;
    BOOL mUnicode;
    DWORD mBeta;
    DWORD mBytes;
};

constexpr int datasize = 900;  // the floor every version of the client gives
constexpr int returnsdata = 3; // the command result: data holds the value $dll() returns
constexpr int guardsize = 64;

// A data buffer with its guard bytes behind it.
typedef unsigned char databuffer[datasize + guardsize];

// Calls fn with n pointer-sized arguments (n is 1 or 6) as the client does and
// returns its result. In 32 bits the call is __stdcall and *leftover is the
// count of argument bytes the callee left on the stack (0 when it is right);
// in 64 bits the caller cleans the stack and *leftover is 0.
int callstdcall(void *fn, const uintptr_t *args, int n, int *leftover);

// What one command call did.
struct callresult {
    int rc;
    bool guardok; // the bytes past the buffer are untouched
    bool tailok;  // the bytes past the reply's zero are untouched
    int leftover; // bytes of arguments left on the stack
    bool ok() const { return rc == returnsdata && guardok && tailok && leftover == 0; }
};

// Calls the command export fn with the six-argument signature on the first
// len bytes of text (cut to datasize - 1) in buffer, which it fills before
// the call and checks after it; junk puts nonsense in the five arguments
// besides data, else they are null. The reply is left in buffer.
callresult runcall(databuffer &buffer, bool junk, void *fn, const char *text, int len);
