// v2bytes.cpp - ID3v2 tags made byte by byte for the tests
#include "v2bytes.h"

// Builds ID3v2 tags from the inside out: the text helpers make a frame's content, frame puts a
// header before it, and tag wraps the joined frames. Sizes are worked out from the strings passed
// in, so a damaged tag has to be written by hand with bigendian. That function fills from the last
// byte: 301 is 00 00 02 2D syncsafe and 00 00 01 2D plain.
std::string bigendian(uint32_t n, bool syncsafe)
{
    std::string b(4, 0);
    for (int i = 3; i >= 0; i--) {
        b[i] = static_cast<char>(syncsafe ? n & 0x7F : n & 0xFF);
        n >>= syncsafe ? 7 : 8;
    }
    return b;
}

std::string frame(int major, const std::string &id, const std::string &content, int flags,
                  bool plainsize)
{
    // v2.2 has a three-byte size, never syncsafe, and no flags, so flags and plainsize are ignored
    // here.
    if (major == 2) {
        uint32_t n = static_cast<uint32_t>(content.size());
        return id +
               std::string{static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                           static_cast<char>(n)} +
               content;
    }
    return id + bigendian(static_cast<uint32_t>(content.size()), major == 4 && !plainsize) +
           std::string{static_cast<char>(flags >> 8), static_cast<char>(flags)} + content;
}

std::string tag(int major, const std::string &body, int flags, size_t padding)
{
    // The tag's size is syncsafe in every version and leaves out the ten header bytes.
    return std::string("ID3") + static_cast<char>(major) + '\0' + static_cast<char>(flags) +
           bigendian(static_cast<uint32_t>(body.size() + padding), true) + body +
           std::string(padding, '\0');
}

std::string latin(const std::string &text)
{
    // Built by count, since the literal "\0" would convert to an empty string.
    return std::string(1, '\0') + text;
}

std::string utf8(const std::string &text)
{
    return std::string(1, '\3') + text;
}

std::string utf16(const std::string &latin1)
{
    std::string out = "\1\xff\xfe";
    for (unsigned char c : latin1)
        out += std::string{static_cast<char>(c), '\0'};
    return out;
}

std::string comment(const std::string &desc, const std::string &text)
{
    return std::string(1, '\0') + "eng" + desc + std::string(1, '\0') + text;
}

std::string unsynchronised(const std::string &b)
{
    std::string out;
    for (size_t i = 0; i < b.size(); i++) {
        out += b[i];
        // A 0xFF at the very end counts as followed by zero, so it gets its 0x00 too.
        unsigned char next = i + 1 < b.size() ? static_cast<unsigned char>(b[i + 1]) : 0;
        if (static_cast<unsigned char>(b[i]) == 0xFF && (next >= 0xE0 || next == 0))
            out += '\0';
    }
    return out;
}
