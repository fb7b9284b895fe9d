// codepage_posix.cpp - the stand-in for the Windows code page on POSIX builds: code page
// 1252 built in, so that the tests and the fuzzers run the text rules of the DLL
#include "codepage.h"

// 0x80 to 0x9F, where 1252 differs from ISO-8859-1. The five bytes it
// leaves undefined stand for the control character of the same number, as
// Windows maps them, so that every byte survives the round trip.
static const unsigned short high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int cpnumber()
{
    return 1252;
}

bool cpdoublebyte()
{
    return false;
}

int cpcharsize(unsigned char)
{
    return 1;
}

bool cpdefined(const unsigned char *, int size)
{
    return size == 1;
}

bool cpcommon(const unsigned char *)
{
    return true; // 1252 has no two-byte characters
}

unsigned cptounicode(const unsigned char *bytes, int)
{
    return bytes[0] >= 0x80 && bytes[0] < 0xA0 ? high[bytes[0] - 0x80] : bytes[0];
}

int cpfromunicode(unsigned c, unsigned char out[2])
{
    if (c >= 0xA0 && c <= 0xFF) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    for (int i = 0; i < 32; i++) {
        if (high[i] == c) {
            out[0] = static_cast<unsigned char>(0x80 + i);
            return 1;
        }
    }
    return 0;
}
