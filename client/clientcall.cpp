// clientcall.cpp - the client's calling convention, for clientsim and the wine benchmarks
#include "clientcall.h"

#include <string.h>

constexpr unsigned char guardbyte = 0xA5;
constexpr unsigned char fillbyte = 0xCC;

#ifdef _WIN64
// x86-64 has one convention, and its caller cleans the stack: there is
// nothing to measure, only that the export answers.
int callstdcall(void *fn, const uintptr_t *args, int n, int *leftover)
{
    *leftover = 0;
    if (n == 1)
        return reinterpret_cast<int (*)(uintptr_t)>(fn)(args[0]);
    typedef int (*command)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
    return reinterpret_cast<command>(fn)(args[0], args[1], args[2], args[3], args[4], args[5]);
}
#else
// __stdcall: the arguments pushed last to first, and the callee takes them
// off; the stack pointer before and after tells whether it did.
int callstdcall(void *fn, const uintptr_t *args, int n, int *leftover)
{
    int result, delta;
    asm volatile("mov %%esp, %%esi\n\t"
                 "mov %[n], %%ecx\n"
                 "1:\n\t"
                 "test %%ecx, %%ecx\n\t"
                 "jz 2f\n\t"
                 "pushl -4(%[args],%%ecx,4)\n\t"
                 "dec %%ecx\n\t"
                 "jmp 1b\n"
                 "2:\n\t"
                 "call *%[fn]\n\t"
                 "mov %%esi, %%edx\n\t"
                 "sub %%esp, %%edx\n\t"
                 "mov %%esi, %%esp\n\t"
                 : "=a"(result), "=d"(delta)
                 : [fn] "b"(fn), [args] "D"(args), [n] "m"(n)
                 : "ecx", "esi", "memory", "cc");
    *leftover = delta;
    return result;
}
#endif

callresult runcall(databuffer &buffer, bool junk, void *fn, const char *text, int len)
{
    memset(buffer, fillbyte, datasize);
    memset(buffer + datasize, guardbyte, guardsize);
    if (len > datasize - 1)
        len = datasize - 1;
    memcpy(buffer, text, len);
    buffer[len] = 0;
    unsigned char before[datasize];
    memcpy(before, buffer, datasize);

    static char parms[datasize];
    uintptr_t args[6] = {0, 0, reinterpret_cast<uintptr_t>(buffer), 0, 0, 0};
    if (junk) {
        args[0] = 0xDEADBEEF;
        args[1] = 0xFFFFFFFF;
        args[3] = reinterpret_cast<uintptr_t>(parms);
        args[4] = 0x7FFFFFFF;
        args[5] = 0x80000000;
    }
    callresult r;
    r.rc = callstdcall(fn, args, 6, &r.leftover);
    r.guardok = true;
    for (int i = datasize; i < datasize + guardsize; i++)
        if (buffer[i] != guardbyte)
            r.guardok = false;
    size_t replylen = strnlen(reinterpret_cast<char *>(buffer), datasize);
    r.tailok = replylen < datasize &&
               memcmp(buffer + replylen + 1, before + replylen + 1, datasize - replylen - 1) == 0;
    return r;
}
