// familytest.cpp - tags as the taggers people used wrote them, each read by the tags
// command and then saved: what players show is what tavisk shows, and what a save makes
// reads cleanly again
#include <ctype.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "commands/setcmd.h"
#include "commands/tagscmd.h"
#include "scratchfile.h"
#include "setreply.h"
#include "v2bytes.h"

namespace
{

std::string tagsof(const scratchfile &f)
{
    char data[900];
    strcpy(data, f.path());
    tagscommand(data, textutf8);
    return data;
}

// The first three fields of a tags reply: title, artist, album.
std::string shown3(const std::string &reply)
{
    size_t a = reply.find('\1'), b = reply.find('\1', a + 1), c = reply.find('\1', b + 1);
    return c == std::string::npos ? reply : reply.substr(0, c);
}

const std::string song = audio(2000);

// A v2.3 frame whose ID is v2.2's and a zero byte, as iTunes 12.1 wrote them.
std::string itunes121(const char *id, const std::string &content)
{
    return std::string(id, 3) + '\0' + bigendian(static_cast<uint32_t>(content.size()), false) +
           std::string(2, '\0') + content;
}

} // namespace

TEST(taggerfamilies, readastheplayersreadthemandsaved)
{
    const std::string t3 = frame(3, "TIT2", latin("So What")),
                      a3 = frame(3, "TPE1", latin("Miles Davis")),
                      l3 = frame(3, "TALB", latin("Kind of Blue"));
    const std::string t4 = frame(4, "TIT2", utf8("So What")),
                      a4 = frame(4, "TPE1", utf8("Miles Davis")),
                      l4 = frame(4, "TALB", utf8("Kind of Blue"));
    // a frame of 200 bytes: its plain size, 0xC8, is no syncsafe number
    const std::string note(200, 'n');
    const std::string plain4 = frame(4, "TXXX", latin(note), 0, true);
    const std::string safe4 = frame(4, "TXXX", latin(note));
    const std::string odd = std::string("t\1x?") + bigendian(6, false) + std::string(2, '\0') +
                            "abcdef"; // no ID, but its size lands on the next frame
    const std::string all = "So What\1Miles Davis\1Kind of Blue";
    const struct {
        const char *name;
        std::string tag;
        const char *shown; // title, artist and album as the tags command shows them
        bool saves;        // a save of a new title rewrites it
    } cases[] = {
        {"v2.3 sizes", tag(3, t3 + a3 + l3), all.c_str(), true},
        {"v2.4 syncsafe sizes", tag(4, t4 + safe4 + a4 + l4), all.c_str(), true},
        {"v2.4 plain sizes (iTunes)", tag(4, t4 + plain4 + a4 + l4), all.c_str(), true},
        {"v2.4 plain sizes that are syncsafe numbers too",
         tag(4, frame(4, "TIT2", utf8("So What"), 0, true) + a4 + l4), all.c_str(), true},
        {"a frame of size 0 (Windows Media Player), v2.3",
         tag(3, t3 + frame(3, "TXXX", "") + a3 + l3), all.c_str(), true},
        {"a frame of size 0, v2.4", tag(4, t4 + frame(4, "PRIV", "") + a4 + l4), all.c_str(), true},
        {"an empty title frame before the title", tag(3, frame(3, "TIT2", "") + t3 + a3 + l3),
         all.c_str(), true},
        {"iTunes 12.1's v2.2 IDs in v2.3",
         tag(3, itunes121("TT2", latin("So What")) + itunes121("TP1", latin("Miles Davis")) +
                    itunes121("TAL", latin("Kind of Blue"))),
         all.c_str(), true},
        {"the extended header's flag, and no extended header, v2.3", tag(3, t3 + a3 + l3, 0x40),
         all.c_str(), true},
        {"the same, v2.4", tag(4, t4 + a4 + l4, 0x40), all.c_str(), true},
        {"a first frame of no ID whose size lands on the next", tag(3, odd + t3 + a3 + l3),
         all.c_str(), true},
        {"a frame of no ID whose size lands on the padding", tag(3, t3 + a3 + l3 + odd),
         all.c_str(), true},
        // the picture stays in the file while the tag is rebuilt: the frame before
        // it still lands on a frame
        {"a frame of no ID before a picture",
         tag(3, odd + frame(3, "APIC", std::string(6000, 'p')) + odd + t3 + a3 + l3), all.c_str(),
         true},
        {"a frame of no ID before a picture at the end, two bytes of padding after it",
         tag(3, t3 + a3 + l3 + odd + frame(3, "APIC", std::string(6000, 'p')), 0, 2), all.c_str(),
         true},
        {"the extended header's flag, a picture first, then a frame of no ID",
         tag(3, frame(3, "APIC", std::string(6000, 'p')) + odd + t3 + a3 + l3, 0x40), all.c_str(),
         true},
        // the reading ends at bytes that are no frame: what came before is shown, and a
        // save refuses what it cannot walk
        {"a frame of no ID whose size lands nowhere",
         tag(3, t3 + "t\1x?" + bigendian(9, false) + std::string(2, '\0') + "abcdef" + a3 + l3),
         "So What\1NULL\1NULL", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scratchfile f(c.tag + song);
        EXPECT_EQ(c.shown, shown3(tagsof(f)));
        freshmodule();
        std::string load = setreply(std::string("load ") + f.path(), textutf8);
        setreply("title Freddie Freeloader", textutf8);
        std::string saved = setreply(std::string("save ") + f.path(), textutf8);
        if (!c.saves) {
            EXPECT_EQ("E:FAILURE", saved);
            EXPECT_EQ(0, setreply("why", textutf8).compare(0, 10, "v2refused:"));
            EXPECT_EQ(c.tag + song, f.bytes());
            continue;
        }
        EXPECT_EQ("S:DONE", saved);
        std::string after = f.bytes();
        std::string want = std::string("Freddie Freeloader") + (c.shown + strlen("So What"));
        EXPECT_EQ(want, shown3(tagsof(f)));
        // the audio whole at the end: no block where the file had none
        EXPECT_EQ(song, after.substr(after.size() - song.size(), song.size()));
        // what the save made walks as its version says: the header's flag is true,
        // and every size is in the version's own form
        size_t end = 10 + ((after[6] & 0x7F) << 21 | (after[7] & 0x7F) << 14 |
                           (after[8] & 0x7F) << 7 | (after[9] & 0x7F));
        size_t at = 10;
        EXPECT_FALSE(after[5] & 0x40);
        int frames = 0;
        while (at + 10 <= end && after[at] != 0) {
            uint32_t n = 0;
            for (int i = 0; i < 4; i++) {
                unsigned char b = static_cast<unsigned char>(after[at + 4 + i]);
                if (after[3] == 4) {
                    EXPECT_FALSE(b & 0x80);
                }
                n = n << (after[3] == 4 ? 7 : 8) | b;
            }
            // no empty frame and none of no ID is left to stop another reader
            EXPECT_NE(0u, n);
            EXPECT_TRUE(isupper(static_cast<unsigned char>(after[at])));
            at += 10 + n;
            frames++;
        }
        EXPECT_LE(at, end);
        EXPECT_EQ(std::string(end - at, '\0'), after.substr(at, end - at));
        EXPECT_GE(frames, 3);
    }
}
