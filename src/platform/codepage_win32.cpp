// codepage_win32.cpp - the system's ANSI code page, through the Win32 conversions
#include "codepage.h"

#include <windows.h>

int cpnumber()
{
    return static_cast<int>(GetACP());
}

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

bool cpcommon(const unsigned char bytes[2])
{
    unsigned lead = bytes[0], trail = bytes[1];
    switch (GetACP()) {
    case 936: // GB2312: both bytes from A1 to FE
        return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
    case 950: { // Big5: symbols A140-A3BF, frequent hanzi A440-C67E, the rest C940-F9D5
        unsigned c = lead << 8 | trail;
        bool trailok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE);
        return trailok && ((c >= 0xA140 && c <= 0xA3BF) || (c >= 0xA440 && c <= 0xC67E) ||
                           (c >= 0xC940 && c <= 0xF9D5));
    }
    case 932: // JIS X 0208: leads 81 to 84 and 88 to EA, no NEC or IBM extension
        return ((lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0xEA)) &&
               trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
    case 949: // KS X 1001: both bytes from A1 to FE
        return lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
    default:
        return true;
    }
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
