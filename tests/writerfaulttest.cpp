// writerfaulttest.cpp - the writer and the reader when the system fails them part-way,
// through the fault seam; an executable of its own, since the seam needs the file layer's
// table of system calls, which the optimised builds otherwise bypass
#include <gtest/gtest.h>
#include <string.h>

#include "faultseam.h"
#include "scratchfile.h"
#include "tag/reader.h"
#include "tag/writer.h"

namespace
{

const taginfo newtag = makerecord("New Title", "New Artist", "", "2026", "New comment", 4, 17);

} // namespace

TEST(writetag, undothatfailsleavesthepartwritten)
{
    // a replacing write puts 64 bytes of the new block, and the disk then
    // refuses every write, the one that would put the old block back too
    std::string old = block("Old", "Old", "", "1999", "Old", 2, 3, ' ');
    scratchfile r(audio(700) + old, "replace.mp3");
    cutwritesafter(64);
    EXPECT_EQ(writeleftpart, writetag(plainpath(r.path()), newtag, true));
    clearfaults();
    std::string written = blockof(newtag).replace(63, 30, old.substr(63, 30)); // the album kept
    EXPECT_EQ(audio(700) + written.substr(0, 64) + old.substr(64), r.bytes());

    // an append of 50 bytes, whose cut is refused: the 50 bytes stay
    scratchfile a(audio(700), "append.mp3");
    cutwritesafter(50);
    failnexttruncate();
    EXPECT_EQ(writeleftpart, writetag(plainpath(a.path()), newtag, true));
    clearfaults();
    EXPECT_EQ(audio(700) + blockof(newtag).substr(0, 50), a.bytes());

    // and where the undo works, through the same seam, nothing is left
    scratchfile b(audio(700), "undone.mp3");
    cutwritesafter(50);
    EXPECT_EQ(writerefused, writetag(plainpath(b.path()), newtag, true));
    clearfaults();
    EXPECT_EQ(audio(700), b.bytes());
}

TEST(writetag, endthatcannotbereadisleftalone)
{
    // a refused positioning or a read cut short says nothing of the end: taken
    // for no tag, the write would add a second block after the first
    for (bool seek : {true, false}) {
        SCOPED_TRACE(seek ? "seek" : "read");
        std::string before = audio(500) + block("Old");
        scratchfile f(before);
        seek ? failnextseek() : cutnextread();
        EXPECT_EQ(writeunread, writetag(plainpath(f.path()), newtag, true));
        clearfaults();
        EXPECT_EQ(before, f.bytes());
        // nor does the reader take it for no tag
        taginfo tag;
        seek ? failnextseek() : cutnextread();
        EXPECT_EQ(tagunread, readtag(plainpath(f.path()), tag));
        clearfaults();
    }
}

TEST(writetag, closethatfailsafterawholewrite)
{
    // the whole block went in, but the system reports an error on close: the
    // writer says so, and the block is in the file
    for (std::string before : {audio(600), audio(600) + block("Old")}) {
        scratchfile f(before);
        failnextclose();
        EXPECT_EQ(writeunclosed, writetag(plainpath(f.path()), newtag, true));
        EXPECT_EQ(audio(600) + blockof(newtag), f.bytes());
    }
    // the reader has nothing to lose: a failed close does not change its answer
    scratchfile f(audio(300) + block("Kept"));
    taginfo tag;
    failnextclose();
    EXPECT_EQ(tagfound, readtag(plainpath(f.path()), tag));
    EXPECT_STREQ("Kept", tag.title);
}

TEST(writetag, filethatgrowsduringthewriteisleftalone)
{
    // another program appends while the writer looks (a download in progress):
    // the last 128 bytes it saw are no longer the last, so nothing is written
    const std::string chunk = audio(4096);
    for (std::string before : {audio(1000), audio(1000) + block("Old")}) {
        scratchfile f(before);
        growonnextread(f.path(), chunk.data(), static_cast<int>(chunk.size()));
        EXPECT_EQ(writemoved, writetag(plainpath(f.path()), newtag, true));
        EXPECT_EQ(before + chunk, f.bytes());
    }
}
