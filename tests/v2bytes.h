// v2bytes.h - ID3v2 tags made byte by byte for the tests
#pragma once

#include <stdint.h>

#include <string>

// n as four bytes, big-endian: 7 bits a byte when syncsafe.
std::string bigendian(uint32_t n, bool syncsafe);

// A frame of version major: ID, size, flags (none in v2.2), content.
std::string frame(int major, const std::string &id, const std::string &content, int flags = 0,
                  bool plainsize = false);

// The tag: header (size counting everything after it), then body and padding.
std::string tag(int major, const std::string &body, int flags = 0, size_t padding = 16);

// Text frame contents: ISO-8859-1, UTF-8, and UTF-16 with a little-endian
// byte order mark from ASCII and Latin-1 bytes.
std::string latin(const std::string &text);
std::string utf8(const std::string &text);
std::string utf16(const std::string &latin1);

// A comment's content in ISO-8859-1, language "eng".
std::string comment(const std::string &desc, const std::string &text);

// The writer's side of unsynchronisation: a 0x00 after every 0xFF that is
// followed by 0xE0 or more, or by 0x00.
std::string unsynchronised(const std::string &b);
