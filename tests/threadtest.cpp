// threadtest.cpp - commands from several threads at once, as the client's $dllcall makes them
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "scratchfile.h"
#include "tag/reader.h"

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
    memset(&pendingtag, 0, sizeof pendingtag);
    const std::string longtitle(30, 'L'), shorttitle = "S";
    for (const char *line :
         {"title S", "artist Band", "year 2001", "comment Fine", "track 5", "genre 17"})
        command(setcommand, line);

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

} // namespace
