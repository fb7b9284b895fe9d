// clienttext.h - the client's text against the bytes of a tag field
//
// TEXT.md states the rules and how they were measured; this header their
// contract.
//
// A client of the 6.x kind speaks the system's ANSI code page; a current one
// speaks UTF-8. ID3v1 fields are single-byte text that players read in the
// ANSI code page (TagLib and mutagen as ISO-8859-1), so a UTF-8 client's
// text is stored in the code page wherever the code page can hold it.
#pragma once

#include "../platform/pathcoding.h"

// How the client speaks.
enum textmode { textcodepage, textutf8 };

// True if text is valid UTF-8: shortest forms, no surrogates, nothing past
// U+10FFFF. Plain ASCII is valid UTF-8.
bool utf8valid(const char *text);

// Returns the file a script means by text, from a client speaking as mode
// says, without writing text: the bytes after the spaces and tabs before
// them, and inside the double quotes that Explorer's "Copy as path" and $qt
// put around them, blanks after the closing quote allowed (a Windows name
// cannot hold '"', so a quoted name only ever failed). The name is UTF-8
// when the client speaks UTF-8 and its bytes are valid UTF-8, else as they
// arrived. An unquoted name runs to the zero byte of text.
pathname pathof(const char *text, textmode mode);

// Clears the width bytes of field and stores value, by the rule of TEXT.md
// ("Writing"), in at most capacity of them (capacity < width, so a zero byte always follows).
// textcodepage: the bytes of value as they are, cut at capacity where a character of the code page
// ends (never between the two bytes of a two-byte character). textutf8: valid UTF-8 is cut two
// ways, in the code page (up to the first character it lacks or that no longer fits) and as UTF-8
// (up to the first that no longer fits); the one that keeps more characters is stored, the code
// page on a tie, if showtext gives its bytes back as exactly the characters kept; else the other
// one if it does and keeps a character; else the one that keeps more. Invalid UTF-8 is stored as it
// arrived. A cut never splits a character (nor a valid UTF-8 sequence inside invalid text), nor a
// user-perceived character (a letter and its marks, an emoji and its modifier, a flag: see
// graphemes.h). Returns true if the whole value was stored, false if it was cut.
bool storetext(char *field, int width, int capacity, const char *value, textmode mode);

// The room showtext needs for a field of n bytes: each byte of a
// one-byte code page can become three bytes of UTF-8.
constexpr int showsize(int n)
{
    return 3 * n + 1;
}

// Returns the text of field as the client reads it. textcodepage: field
// itself. textutf8: field itself if it is plain ASCII, or valid UTF-8 whose
// UTF-8 reading the rule of TEXT.md ("Reading") prefers to its code page
// reading (see judgetext in plausible.h); any other field is converted from the
// code page to UTF-8 into out, which must hold showsize(strlen(field))
// bytes.
const char *showtext(const char *field, char *out, textmode mode);

// Returns how many of the n bytes of text, in the client's encoding as mode
// says, to keep so that at most limit bytes remain: whole characters (of the
// code page, or of UTF-8) only, and never inside a user-perceived character
// (see graphemes.h).
int cuttext(const char *text, int n, int limit, textmode mode);

// Decodes the UTF-8 sequence at s, which ends before end, into *c. Returns
// its length (1 to 4), or 0 if s does not begin with a valid sequence.
int utf8next(const unsigned char *s, const unsigned char *end, unsigned *c);

// Completes the UTF-16 unit u (read already, in the order bigendian says)
// with its low surrogate where u is a high one and the two bytes at *b,
// before end, are one (moving *b past them). Returns the character; a lone
// surrogate is U+FFFD.
unsigned utf16char(unsigned u, const unsigned char **b, const unsigned char *end, bool bigendian);

// Puts c (up to U+10FFFF, no surrogate) as UTF-8 into out; returns its length.
int utf8put(unsigned c, unsigned char *out);

// True if each of the n bytes at text is printable ASCII (0x20 to 0x7E):
// text every client shows as it is. Eight bytes at a time.
bool printableascii(const char *text, int n);

// Puts text, from a client speaking as mode says, into out as UTF-8: code
// page text character by character, and so any byte of textutf8 text that
// begins no valid UTF-8 sequence. At most room bytes, whole characters;
// returns their length.
int textasutf8(const char *text, textmode mode, char *out, int room);
