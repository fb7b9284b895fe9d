// codepage_win32.cpp - the system's ANSI code page, through the Win32 conversions
#include "codepage.h"

#include <windows.h>

bool cpdoublebyte()
{
    CPINFO info;
    return GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 2;
}

int cpcharsize(unsigned char lead)
{
    return IsDBCSLeadByteEx(CP_ACP, lead) ? 2 : 1;
}

bool cpdefined(const unsigned char *bytes, int size)
{
    wchar_t wide[2];
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, reinterpret_cast<const char *>(bytes),
                               size, wide, 2) == 1;
}

unsigned cptounicode(const unsigned char *bytes, int size)
{
    wchar_t wide[2];
    int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char *>(bytes), size, wide, 2);
    // a one-to-one code page gives one unit; anything else is no character
    return n == 1 && wide[0] != 0 ? wide[0] : 0xFFFD;
}

int cpfromunicode(unsigned c, unsigned char out[2])
{
    wchar_t wide = static_cast<wchar_t>(c);
    BOOL useddefault = FALSE;
    // without WC_NO_BEST_FIT_CHARS Windows stores "o" for "ő"; with an ANSI
    // code page of UTF-8 the call fails, and every such text stays UTF-8
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, &wide, 1,
                                reinterpret_cast<char *>(out), 2, NULL, &useddefault);
    return n >= 1 && n <= 2 && !useddefault ? n : 0;
}
