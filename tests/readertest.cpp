// readertest.cpp - finding the block at the end of real files
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scratchfile.h"
#include "tag/reader.h"

namespace
{

// One row of the table below: the file's whole content and the status readtag must give for it;
// the name only labels a failure.
struct filecase {
    const char *name;
    std::string bytes;
    tagstatus want;
};

} // namespace

TEST(readtag, resultbyfileshape)
{
    std::string tagged = block("Title", "Artist", "", "2000", "", 1, 2);
    // 8 + 123 = 131 bytes, so the last 128 start at offset 3 and read "TAGEX...", which matches
    // the marker. Only the "APE" just before them tells this from a real block, and substr(3) cuts
    // it off to leave exactly 128 bytes.
    std::string ape = "APETAGEX" + std::string(123, 'x');
    const filecase cases[] = {
        {"empty", "", tagabsent},
        {"short127", audio(127), tagabsent},
        {"exactly128isthewholeblock", tagged, tagfound},
        {"tagafteraudio", audio(5000) + tagged, tagfound},
        {"smallmarker", audio(300) + block("x", "", "", "", "", 0, 0, 0, "tag"), tagfound},
        {"mixedmarker", audio(300) + block("x", "", "", "", "", 0, 0, 0, "tAg"), tagfound},
        {"tab", audio(300) + block("x", "", "", "", "", 0, 0, 0, "TAB"), tagabsent},
        {"markeronebytelate", audio(300) + "\0" + tagged.substr(0, 127), tagabsent},
        {"notag", audio(5000), tagabsent},
        {"apeheaderlookslikemarker", audio(300) + ape, tagabsent},
        {"apetagisthewholefile", ape, tagabsent},
        {"tagexwithoutape", audio(300) + "XYZ" + ape.substr(3), tagfound},
        {"tagexatstartof128bytes", ape.substr(3), tagfound},
    };
    for (const filecase &c : cases) {
        SCOPED_TRACE(c.name);
        scratchfile f(c.bytes);
        taginfo tag;
        EXPECT_EQ(c.want, readtag(plainpath(f.path()), tag));
        EXPECT_EQ(c.bytes, f.bytes()); // never written
    }
}

TEST(readtag, missingfileandunreadablefile)
{
    taginfo tag;
    EXPECT_EQ(tagunopened,
              readtag(plainpath((testing::TempDir() + "no-such-file.mp3").c_str()), tag));
    EXPECT_EQ(tagunopened, readtag(plainpath(""), tag));
    // The file ends in a good block, so a reader that got past the open would answer tagfound.
    scratchfile f(audio(200) + block("x"));
    chmod(f.path(), 0);
    // as root the mode does not bind; the child drops to nobody
    int got = inchild(
        [&] {
            taginfo t;
            // an exit status is 0 to 255: the answer comes back as its distance from -1
            return readtag(plainpath(f.path()), t) - tagunopened;
        },
        true);
    // Zero means the child got tagunopened itself.
    EXPECT_EQ(0, got);
}

TEST(readtag, directoryisnotag)
{
    taginfo tag;
    // POSIX opens a folder for reading; its end then cannot be read
    EXPECT_EQ(tagunread, readtag(plainpath(testing::TempDir().c_str()), tag));
}

TEST(readtag, lastoftwoblockswins)
{
    // The last 128 bytes are the second block; the first lies just before them, where audio would
    // be.
    scratchfile f(audio(100) + block("First") + block("Second"));
    taginfo tag;
    ASSERT_EQ(tagfound, readtag(plainpath(f.path()), tag));
    EXPECT_STREQ("Second", tag.title);
}

TEST(readtag, filepast4gib)
{
    scratchfile f("");
    // 4294971392 bytes. Cut to 32 bits this would be 4096, and a block sought there would meet
    // only zeros. The cast comes before the shift because a 32-bit int cannot be shifted by 32.
    const off_t size = (off_t(1) << 32) + 4096;
    int fd = open(f.path(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Growing the file this way leaves a hole that reads as zeros, so no 4 GiB are written; the
    // pwrite then adds the final 128 bytes.
    ASSERT_EQ(0, ftruncate(fd, size - 128));
    std::string raw = block("Big", "", "", "", "", 9, 13);
    ASSERT_EQ(128, pwrite(fd, raw.data(), 128, size - 128));
    close(fd);
    taginfo tag;
    ASSERT_EQ(tagfound, readtag(plainpath(f.path()), tag));
    EXPECT_STREQ("Big", tag.title);
    EXPECT_EQ(9, tag.track);
}
