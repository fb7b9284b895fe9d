// numbers.h - the forms numbers and frame IDs take in an ID3v2 tag, for the reader and the writer
#pragma once

#include <stdint.h>

// A 4-byte number, big-endian: 8 bits a byte, or 7 ("syncsafe", the top bit
// of each byte left out).
inline uint32_t plain32(const unsigned char *b)
{
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

inline uint32_t syncsafe32(const unsigned char *b)
{
    return static_cast<uint32_t>(b[0] & 0x7F) << 21 | static_cast<uint32_t>(b[1] & 0x7F) << 14 |
           static_cast<uint32_t>(b[2] & 0x7F) << 7 | (b[3] & 0x7F);
}

// True if no byte of the 4 at b has its top bit: a syncsafe number as written.
inline bool syncsafe(const unsigned char *b)
{
    return ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0;
}

inline void putplain32(unsigned char *b, uint32_t n)
{
    b[0] = static_cast<unsigned char>(n >> 24);
    b[1] = static_cast<unsigned char>(n >> 16);
    b[2] = static_cast<unsigned char>(n >> 8);
    b[3] = static_cast<unsigned char>(n);
}

inline void putsyncsafe32(unsigned char *b, uint32_t n)
{
    b[0] = static_cast<unsigned char>(n >> 21 & 0x7F);
    b[1] = static_cast<unsigned char>(n >> 14 & 0x7F);
    b[2] = static_cast<unsigned char>(n >> 7 & 0x7F);
    b[3] = static_cast<unsigned char>(n & 0x7F);
}

// A character a frame ID may hold.
inline bool idchar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A frame ID of n characters as one number, its letters big-endian.
constexpr uint32_t idof(const char *id, int n)
{
    return n == 0 ? 0 : idof(id, n - 1) << 8 | static_cast<unsigned char>(id[n - 1]);
}
