// editcmdtest.cpp - a whole edit in one call: its replies, what it writes, and that it
// shares nothing with the module's pending tag or with other calls
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "commands/editcmd.h"
#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "commands/tagscmd.h"
#include "scratchfile.h"
#include "setreply.h"
#include "v2bytes.h"

namespace
{

// Runs command lines through a buffer that carries the line in and the reply out, then checks both
// the reply and the bytes left in the file. A line must fit in 900 bytes with its terminator. The
// edit helper puts a file's path directly before the edit lines, so a nonempty list of lines has
// to begin with \x01. The tests go from single edits and refused ones to the module's pending tag,
// which field commands and set share from call to call, and end with edits on several threads.
std::string run(void (*fn)(char *, textmode), const std::string &line)
{
    char data[900];
    strcpy(data, line.c_str());
    fn(data, textutf8);
    return data;
}

std::string edit(const scratchfile &f, const std::string &lines)
{
    return run(editcommand, std::string(f.path()) + lines);
}

TEST(editcmdtest, startsfromthefileandwritesitwhole)
{
    freshmodule();
    scratchfile f(audio(300) + block("Song", "Band", "Album", "2001", "Fine", 5, 17));
    // Literals are split after \x01 where the next character is a hex digit, because the escape
    // takes in every hex digit that follows it: "\x01comment" in one piece would give the byte
    // 0x1C and then "omment".
    EXPECT_EQ("S:DONE", edit(f, "\x01title New Title\x01genre Jazz\x01set"));
    // a value that begins with "E:" is a value, not a failure
    EXPECT_EQ("S:DONE", edit(f, "\x01"
                                "comment E:xpress\x01set"));
    // Title and genre come from the first edit, the comment from the second, and the other four
    // fields from the block the file began with. The second edit must therefore have started from
    // the file as the first one left it.
    EXPECT_EQ("New Title\x01"
              "Band\x01"
              "Album\x01"
              "Jazz\x01"
              "5\x01"
              "2001\x01"
              "E:xpress",
              run(readcommand, f.path()));
    // clear starts from nothing: then every field "set" needs must come
    EXPECT_EQ("E:ITEMS_NOT_SET\x01notgiven: not given yet: artist, year, comment, track, genre",
              edit(f, "\x01"
                      "clear\x01title T\x01set"));
}

TEST(editcmdtest, afailedlinewritesnothing)
{
    freshmodule();
    const std::string before = audio(300) + block("Song", "Band", "Album", "2001", "Fine", 5, 17);
    scratchfile f(before);
    struct editcase {
        const char *name;
        const char *lines;
        const char *reply;
    } cases[] = {
        {"novalue",
         "\x01title X\x01"
         "artist\x01save",
         "E:NO_ARGS\x01noargs: no value after the keyword"},
        {"capital", "\x01Title X\x01save",
         "E:BAD_LINE\x01"
         "badline: a line of the edit is no field command or clear; nothing was written"},
        {"load", "\x01load x\x01save",
         "E:BAD_LINE\x01"
         "badline: a line of the edit is no field command or clear; nothing was written"},
        {"writethenmore", "\x01save\x01title X",
         "E:BAD_LINE\x01"
         "badline: a line of the edit is no field command or clear; nothing was written"},
        {"nowrite", "\x01title X",
         "E:NO_WRITE\x01nowrite: the edit does not end in save or set; nothing was written"},
        {"nolines", "",
         "E:NO_WRITE\x01nowrite: the edit does not end in save or set; nothing was written"},
    };
    // The cases share one file, so a case that wrote something would fail its own byte check and
    // spoil the ones after it. In novalue and nowrite a good title line stands before the refusal,
    // which shows that accepted lines leave no trace either.
    for (const editcase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply, edit(f, c.lines));
        EXPECT_TRUE(before == f.bytes());
    }
    scratchfile missing("");
    // The scratch file only lends its path; with the suffix added, the path names a file this test
    // never makes.
    std::string path = std::string(missing.path()) + ".absent";
    EXPECT_EQ("E:FAILURE\x01missing: the file does not exist",
              run(editcommand, path + "\x01title X\x01save"));
}

TEST(editcmdtest, leavesthemodulespendingtag)
{
    freshmodule();
    fillpending();
    scratchfile f(audio(300) + block("Song", "Band", "Album", "2001", "Fine", 5, 17));
    // The edit sets two fields, clears, and fills six fields anew, so a step that worked on the
    // pending tag would show in the set below. It is an ASSERT because that comparison proves
    // nothing if the edit was refused.
    ASSERT_EQ("S:DONE", edit(f, "\x01title Edited\x01"
                                "album Other\x01"
                                "clear\x01title T\x01"
                                "artist A\x01year 1999\x01"
                                "comment C\x01track 1\x01genre 2\x01save"));
    scratchfile other(audio(300));
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + other.path()));
    // The pending album is empty, so an "Other" leaking out of the edit would show here just as a
    // changed title would.
    EXPECT_EQ(audio(300) + block("Song", "Band", "", "2001", "Fine", 5, 17), other.bytes());
}

TEST(editcmdtest, savewritestheid3v2tag)
{
    freshmodule();
    // The 200 bytes of padding leave room for the new title, which is ten characters longer than
    // "Old".
    std::string v2 =
        tag(3, frame(3, "TIT2", latin("Old")) + frame(3, "TPE1", latin("Band")), 0, 200);
    scratchfile f(v2 + audio(300) + block("Old", "Band", "", "2001", "Fine", 5, 17));
    EXPECT_EQ("S:DONE", edit(f, "\x01title Blue in Green\x01save"));
    std::string shown = run(tagscommand, f.path());
    // Position 0 pins the title to the start of the reply, and the artist right behind it shows
    // that changing one field kept the other.
    EXPECT_EQ(0u, shown.find("Blue in Green\x01"
                             "Band\x01"));
}

// Edits of their own files on several threads, beside field commands and
// sets of the module's pending tag: every file ends with its own title.
TEST(editcmdtest, editsonthreadsneverinterleave)
{
    freshmodule();
    fillpending();
    std::vector<std::unique_ptr<scratchfile>> files;
    for (int i = 0; i < 6; i++)
        files.emplace_back(
            new scratchfile(audio(200) + block("Song", "Band", "", "2001", "Fine", 5, 17),
                            ("edit" + std::to_string(i) + ".mp3").c_str()));
    scratchfile moduleout(audio(200), "module.mp3");
    // One slot for each thread: a thread adds only to its own and the slots are read after the
    // joins, so no lock is needed.
    int bad[8] = {};
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop goes on changing it while the threads run;
    // the rest is captured by reference and outlives the joins.
    for (int i = 0; i < 6; i++)
        threads.emplace_back([&, i] {
            std::string title = "Title " + std::to_string(i);
            for (int r = 0; r < 150; r++) {
                // The year runs from 1990 to 1999 and round again. The last round, 149, gives 1990
                // + 9, which is why 1999 is looked for at the end.
                std::string line = std::string(files[i]->path()) + "\x01title " + title +
                                   "\x01year " + std::to_string(1990 + r % 10) + "\x01set";
                bad[i] += run(editcommand, line) != "S:DONE";
            }
        });
    for (int i = 6; i < 8; i++)
        threads.emplace_back([&, i] {
            for (int r = 0; r < 150; r++) {
                // The two threads fight over the same pending title, yet each must get back the
                // value it gave, not the other's.
                bad[i] += run(setcommand, i == 6 ? "title Module" : "title Song")
                              .compare(i == 6 ? "Module" : "Song") != 0;
                bad[i] += run(setcommand, std::string("set ") + moduleout.path()) != "S:DONE";
            }
        });
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(0, bad[i]) << "thread " << i;
    for (int i = 0; i < 6; i++) {
        std::string reply = run(readcommand, files[i]->path());
        EXPECT_EQ(0u, reply.find("Title " + std::to_string(i) +
                                 "\x01"
                                 "Band\x01"))
            << reply;
        EXPECT_NE(std::string::npos, reply.find("\x01"
                                                "1999\x01"))
            << reply;
    }
    // Either thread may have set the title last before the final write, so both titles are right,
    // but a mixture of the two is not.
    std::string module = run(readcommand, moduleout.path());
    EXPECT_TRUE(module.find("Module\x01") == 0 || module.find("Song\x01") == 0) << module;
}

// Two edits of one file at once, one changing the title and the other the artist, each
// writing the file anew: the saves take turns, and both changes end in the file.
TEST(editcmdtest, twosavesofonefilebothland)
{
    freshmodule();
    // With no padding, 300 letters cannot fit where "Old" stood, so a save cannot simply overwrite
    // the tag in place.
    const std::string tight = tag(4, frame(4, "TIT2", latin("Old")), 0, 0);
    // a file of 4 MB: each copy takes long enough for the two to meet
    for (int round = 0; round < 10; round++) {
        scratchfile f(tight + audio(4 << 20) + block("Old", "Band", "", "2001", "Fine", 5, 17),
                      "twosaves.mp3");
        std::string a = std::string(f.path()) + "\x01title " + std::string(300, 'T') + "\x01save";
        std::string b =
            std::string(f.path()) + "\x01" + "artist " + std::string(300, 'A') + "\x01save";
        std::string ra, rb;
        std::thread one([&] { ra = run(editcommand, a); });
        std::thread two([&] { rb = run(editcommand, b); });
        one.join();
        two.join();
        std::string shown = run(tagscommand, f.path());
        // The tags reply shows at most the first 180 bytes of a field, so 180 of the 300 letters
        // are looked for. The title opens the reply; the artist follows a separator.
        bool title = shown.find(std::string(180, 'T')) == 0;
        bool artist = shown.find("\x01" + std::string(180, 'A')) != std::string::npos;
        // both landed, or the one that did not said so
        EXPECT_TRUE((ra == "S:DONE") == title) << ra;
        // This catches a save that answered S:DONE but was overwritten by the other, and one that
        // reported a failure although its change is in the file.
        EXPECT_TRUE((rb == "S:DONE") == artist) << rb;
    }
}

} // namespace
