// writertest.cpp - replacing or appending the block, and leaving files whole on failure
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scratchfile.h"
#include "tag/reader.h"
#include "tag/writer.h"

namespace
{

const taginfo newtag = makerecord("New Title", "New Artist", "", "2026", "New comment", 4, 17);

struct writecase {
    const char *name;
    std::string before;
    size_t keep;       // bytes in front that must stay as they were
    const char *album; // what the written block holds as its album
};

taginfo withalbum(taginfo tag, const char *album)
{
    strcpy(tag.album, album);
    return tag;
}

} // namespace

TEST(writetag, replacesablockorappendsone)
{
    std::string audio1 = audio(4000);
    std::string a30(30, 'a');
    const writecase cases[] = {
        // a replaced block keeps its album, padding and all; nothing else of it
        {"tagged", audio1 + block("Old", "Old", "Old Album", "1999", "Old", 1, 1), 4000,
         "Old Album"},
        {"fullalbum", audio1 + block("Old", "", a30.c_str()), 4000, a30.c_str()},
        {"spacepadded", audio1 + block("Old", "", "Disc", "", "", 0, 0, ' '), 4000,
         "Disc                          "},
        {"smallmarker", audio1 + block("Old", "", "", "", "", 0, 0, 0, "tag"), 4000, ""},
        {"onlyablock", block("Old", "", "Only"), 0, "Only"},
        // an appended block carries the record's own album
        {"untagged", audio1, 4000, "Given"},
        {"short", audio(50), 50, "Given"},
        {"empty", "", 0, "Given"},
        {"apeheaderisnotablock", audio1 + "APETAGEX" + std::string(123, 'a'), 4131, "Given"},
    };
    const taginfo given = withalbum(newtag, "Given");
    for (const writecase &c : cases) {
        SCOPED_TRACE(c.name);
        scratchfile f(c.before);
        ASSERT_EQ(writedone, writetag(plainpath(f.path()), given, true));
        std::string after = f.bytes();
        ASSERT_EQ(c.keep + 128, after.size());
        EXPECT_EQ(c.before.substr(0, c.keep), after.substr(0, c.keep));
        EXPECT_EQ(blockof(withalbum(newtag, c.album)), after.substr(c.keep));
    }
}

TEST(writetag, secondwritereplacesthefirst)
{
    std::string before = audio(3000);
    scratchfile f(before);
    ASSERT_EQ(writedone,
              writetag(plainpath(f.path()), makerecord("One", "", "", "", "", 1, 1), true));
    ASSERT_EQ(writedone, writetag(plainpath(f.path()), newtag, true));
    EXPECT_EQ(before + blockof(newtag), f.bytes());
}

TEST(writetag, writtenblockreadsback)
{
    std::string c29(29, 'z');
    taginfo full = makerecord(std::string(30, 't').c_str(), "A", "", "1", c29.c_str(), 255, 255);
    scratchfile f(audio(700));
    ASSERT_EQ(writedone, writetag(plainpath(f.path()), full, true));
    taginfo back;
    ASSERT_EQ(tagfound, readtag(plainpath(f.path()), back));
    EXPECT_EQ(0, memcmp(&full, &back, sizeof full));
}

TEST(writetag, onlyexistingregularfilesarewritten)
{
    std::string path = testing::TempDir() + "never-made.mp3";
    EXPECT_EQ(writeunopened, writetag(plainpath(path.c_str()), newtag, true));
    EXPECT_NE(0, access(path.c_str(), F_OK));
    EXPECT_EQ(writeunopened,
              writetag(plainpath(testing::TempDir().c_str()), newtag, true)); // a directory
    EXPECT_EQ(writeunopened, writetag(plainpath("/dev/null"), newtag, true));
    // a FIFO nobody reads: refused at once, without waiting for a reader
    std::string fifo = testing::TempDir() + "tavisk-fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    EXPECT_EQ(writeunopened, writetag(plainpath(fifo.c_str()), newtag, true));
    unlink(fifo.c_str());
}

TEST(writetag, filereplacedbetweenwritesisjudgedafresh)
{
    // each write decides from what its own handle finds: a tagged file
    // renamed over an untagged one's path gets its block replaced, an
    // untagged one gets a block appended, and no byte of audio is lost
    std::string songaudio = audio(2500), otheraudio = audio(1700);
    scratchfile song(songaudio, "song.mp3");
    ASSERT_EQ(writedone, writetag(plainpath(song.path()), newtag, true));
    for (const std::string &replacement : {otheraudio, otheraudio + block("Other", "", "Kept")}) {
        scratchfile other(replacement, "other.mp3");
        ASSERT_EQ(0, rename(other.path(), song.path()));
        ASSERT_EQ(writedone, writetag(plainpath(song.path()), newtag, true));
        bool tagged = replacement.size() > otheraudio.size();
        EXPECT_EQ(otheraudio + blockof(withalbum(newtag, tagged ? "Kept" : "")), song.bytes());
    }
}

TEST(writetag, readonlyfileisleftasitwas)
{
    for (std::string before : {audio(900), audio(900) + block("Old")}) {
        scratchfile f(before);
        f.setreadonly();
        EXPECT_EQ(0,
                  inchild([&] { return writetag(plainpath(f.path()), newtag, true) == writedone; },
                          true));
        EXPECT_EQ(before, f.bytes());
    }
}

TEST(writetag, writestoppedbysizelimitleavesnopartialblock)
{
    // appending: the limit lets 50 of the 128 bytes through
    std::string untagged = audio(1000);
    scratchfile a(untagged, "append.mp3");
    EXPECT_EQ(0, inchild([&] { return writetag(plainpath(a.path()), newtag, true) == writedone; },
                         false, 1050));
    EXPECT_EQ(untagged, a.bytes());

    // replacing in a file that already exceeds the limit: the write reaches
    // 60 bytes into the old block before it stops; the old bytes come back
    // exactly, a marker in small letters and padding with spaces included
    for (const char *marker : {"TAG", "tAg"}) {
        SCOPED_TRACE(marker);
        std::string tagged =
            audio(1000) + block("Old", "Old", "", "1999", "Old", 2, 3, ' ', marker);
        scratchfile r(tagged, "replace.mp3");
        EXPECT_EQ(0,
                  inchild([&] { return writetag(plainpath(r.path()), newtag, true) == writedone; },
                          false, 1060));
        EXPECT_EQ(tagged, r.bytes());
    }

    // nothing at all can be written
    scratchfile z(untagged, "zero.mp3");
    EXPECT_EQ(0, inchild([&] { return writetag(plainpath(z.path()), newtag, true) == writedone; },
                         false, 1000));
    EXPECT_EQ(untagged, z.bytes());
}

TEST(writetag, filepast4gib)
{
    const off_t size = (off_t(1) << 32) + 1000;
    scratchfile f("");
    int fd = open(f.path(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, ftruncate(fd, size));
    const char head[] = "audio head";
    ASSERT_EQ(10, pwrite(fd, head, 10, 0));
    close(fd);

    ASSERT_EQ(writedone, writetag(plainpath(f.path()), newtag, true)); // appends
    ASSERT_EQ(writedone, writetag(plainpath(f.path()), newtag, true)); // replaces
    struct stat st;
    ASSERT_EQ(0, stat(f.path(), &st));
    EXPECT_EQ(size + 128, st.st_size);
    fd = open(f.path(), O_RDONLY);
    char got[128];
    ASSERT_EQ(10, pread(fd, got, 10, 0));
    EXPECT_EQ(0, memcmp(head, got, 10));
    ASSERT_EQ(128, pread(fd, got, 128, size));
    EXPECT_EQ(blockof(newtag), std::string(got, 128));
    ASSERT_EQ(1, pread(fd, got, 1, size - 1));
    close(fd);
    EXPECT_EQ(0, got[0]); // the byte before the block is still the sparse zero
    taginfo back;
    ASSERT_EQ(tagfound, readtag(plainpath(f.path()), back));
    EXPECT_STREQ("New Title", back.title);
}
