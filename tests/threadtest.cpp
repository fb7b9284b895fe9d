// threadtest.cpp - commands from several threads at once, as the client's $dllcall makes them
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "commands/shown.h"
#include "commands/tagscmd.h"
#include "scratchfile.h"
#include "setreply.h"
#include "tag/reader.h"
#include "v2bytes.h"

namespace
{

std::string command(void (*fn)(char *, textmode), const std::string &line)
{
    char data[900];
    strcpy(data, line.c_str());
    fn(data, textutf8);
    return data;
}

const int rounds = 300;

// Readers of files with tags of their own, writers of other files, and a
// thread that changes the title between a long and a short value: every
// reply is checked, every written block holds one of the two titles whole,
// and at the end every file is as the model says.
TEST(threadtest, commandsneverinterleave)
{
    freshmodule();
    fillpending();
    const std::string longtitle(30, 'L'), shorttitle = "S";
    command(setcommand, "title S");

    std::vector<std::unique_ptr<scratchfile>> readers, writers;
    std::vector<std::string> readreplies;
    for (int i = 0; i < 4; i++) {
        std::string n = std::to_string(i);
        readers.emplace_back(
            new scratchfile(audio(500) + block(("Title " + n).c_str(), ("Artist " + n).c_str(), "",
                                               "1990", "Comment", i + 1, 17),
                            ("read" + n + ".mp3").c_str()));
        readreplies.push_back("Title " + n + "\x01" + "Artist " + n + "\x01NULL\x01Rock\x01" +
                              std::to_string(i + 1) + "\x01" + "1990\x01" + "Comment");
        writers.emplace_back(new scratchfile(audio(500), ("write" + n + ".mp3").c_str()));
    }
    std::string before[4];
    for (int i = 0; i < 4; i++)
        before[i] = readers[i]->bytes();

    int bad[9] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&, i] {
            for (int r = 0; r < rounds; r++)
                bad[i] += command(readcommand, readers[i]->path()) != readreplies[i];
        });
        threads.emplace_back([&, i] {
            for (int r = 0; r < rounds; r++) {
                bad[4 + i] +=
                    command(setcommand, std::string("set ") + writers[i]->path()) != "S:DONE";
                taginfo tag;
                bad[4 + i] += readtag(plainpath(writers[i]->path()), tag) != tagfound ||
                              (tag.title != longtitle && tag.title != shorttitle);
            }
        });
    }
    threads.emplace_back([&] {
        for (int r = 0; r < rounds; r++) {
            const std::string &title = r % 2 ? shorttitle : longtitle;
            bad[8] += command(setcommand, "title " + title) != title;
        }
    });
    for (auto &t : threads)
        t.join();

    for (int i = 0; i < 9; i++)
        EXPECT_EQ(0, bad[i]) << "thread " << i;
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(before[i], readers[i]->bytes());
        std::string after = writers[i]->bytes();
        ASSERT_EQ(500u + 128, after.size());
        EXPECT_EQ(audio(500), after.substr(0, 500));
        taginfo tag;
        ASSERT_EQ(tagfound, readtag(plainpath(writers[i]->path()), tag));
        EXPECT_EQ("Band", std::string(tag.artist));
    }
}

// Saves of files with ID3v2 tags from several threads while another
// changes the title between a value that fits in the tag's room and one
// that makes the file be written anew: each save writes one title whole, in
// the frame and in the block alike, and the audio stays.
TEST(threadtest, savesnevermixtheirfields)
{
    freshmodule();
    fillpending();
    const std::string longtitle(200, 'L'), shorttitle = "S";
    command(setcommand, "title S");
    const std::string song = audio(3000);
    const std::string start =
        tag(3, frame(3, "TIT2", latin("Old")), 0, 100) + song + block("Old", "", "", "", "", 1, 1);
    scratchfolder folder("threads");
    std::vector<std::unique_ptr<scratchfile>> files;
    for (int i = 0; i < 4; i++)
        files.emplace_back(
            new scratchfile(start, ("threads/" + std::to_string(i) + ".mp3").c_str()));

    int bad[5] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&, i] {
            for (int r = 0; r < rounds / 10; r++) {
                bad[i] += command(setcommand, std::string("save ") + files[i]->path()) != "S:DONE";
                std::string shown = command(tagscommand, files[i]->path());
                std::string title = shown.substr(0, shown.find('\1'));
                taginfo block;
                bad[i] += readtag(plainpath(files[i]->path()), block) != tagfound ||
                          (title != longtitle.substr(0, tagstextmax) && title != shorttitle) ||
                          std::string(block.title) != title.substr(0, 30);
            }
        });
    }
    threads.emplace_back([&] {
        for (int r = 0; r < rounds; r++) {
            const std::string &title = r % 2 ? shorttitle : longtitle;
            bad[4] += command(setcommand, "title " + title) != title.substr(0, 30);
        }
    });
    for (auto &t : threads)
        t.join();
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(0, bad[i]) << "thread " << i;
    for (int i = 0; i < 4; i++) {
        std::string after = files[i]->bytes();
        EXPECT_TRUE(after.find(song) != std::string::npos);
    }
    EXPECT_EQ(std::vector<std::string>(), folder.newfiles());
}

} // namespace
