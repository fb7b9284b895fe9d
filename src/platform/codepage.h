// codepage.h - the system's ANSI code page, one character at a time
//
// The one platform seam of the text rules: Windows asks the system (whose
// code page may have two-byte characters, as 932, 936, 949 and 950 do); the
// POSIX form is a stand-in with code page 1252 built in, so that the tests
// and the fuzzers run the same rules as the DLL.
#pragma once

// The code page's number (1252, 932, ...).
int cpnumber();

// True if the code page has two-byte characters (932, 936, 949, 950).
bool cpdoublebyte();

// Returns 2 if lead is the first byte of a two-byte character, else 1.
int cpcharsize(unsigned char lead);

// True if the size bytes at bytes (size 1 or 2, a byte of 0x80 or more
// first) are one character the code page defines.
bool cpdefined(const unsigned char *bytes, int size);

// True if the two-byte character at bytes is in the everyday set its code
// page grew from, where the text of Windows taggers lies: GB2312 in 936,
// Big5's symbols and frequent hanzi in 950, JIS X 0208 in 932, KS X 1001 in
// 949 (not the extensions that fill the rest of each code page).
bool cpcommon(const unsigned char bytes[2]);

// Returns the UTF-16 unit of the character in the size bytes at bytes (size
// 1 or 2, a byte of 0x80 or more first). A byte the code page leaves
// undefined gives whatever the system maps it to; the result is never 0.
unsigned cptounicode(const unsigned char *bytes, int size);

// Puts the code page's own form of the character c (0x80 to 0xFFFF, not a
// surrogate) into out and returns its size, 1 or 2; returns 0 if the code
// page has no form for c. A look-alike ("o" for "ő") is never taken.
int cpfromunicode(unsigned c, unsigned char out[2]);
