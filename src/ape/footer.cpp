// footer.cpp - the APEv2 footer
#include "footer.h"

#include <string.h>

static uint32_t le32(const unsigned char *b)
{
    return b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

int64_t apetagsize(const unsigned char *footer)
{
    if (memcmp(footer, "APETAGEX", 8) != 0)
        return 0;
    uint32_t version = le32(footer + 8), size = le32(footer + 12), flags = le32(footer + 20);
    constexpr uint32_t hasheader = 1u << 31, isheader = 1u << 29;
    // the size counts the items and the footer, never the header
    if ((version != 1000 && version != 2000) || size < apefootersize || (flags & isheader))
        return 0;
    return size + ((flags & hasheader) && version == 2000 ? apefootersize : 0);
}
