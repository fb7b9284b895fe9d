// savetest.cpp - the save command over ID3v2 tags made byte by byte: which frames change,
// what stays byte for byte, in place or written anew, and what is refused
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "commands/setcmd.h"
#include "commands/tagscmd.h"
#include "scratchfile.h"
#include "setreply.h"
#include "v2bytes.h"

namespace
{

// The frames of the tag a file begins with, each as its whole bytes, in order:
// a model of the format of its own, so that the writer is checked against it.
std::vector<std::string> framesof(const std::string &file)
{
    std::vector<std::string> frames;
    int major = file[3];
    auto number = [&](size_t at, bool syncsafe) {
        uint32_t n = 0;
        for (int i = 0; i < 4; i++)
            n = n << (syncsafe ? 7 : 8) | static_cast<unsigned char>(file[at + i]);
        return n;
    };
    size_t end = 10 + number(6, true), at = 10;
    if (file[5] & 0x40)
        at += major == 3 ? 4 + number(10, false) : number(10, true);
    while (at + 10 <= end && file[at] != 0) {
        size_t size = 10 + number(at + 4, major == 4);
        frames.push_back(file.substr(at, size));
        at += size;
    }
    return frames;
}

size_t v2size(const std::string &file)
{
    return 10 + ((file[6] & 0x7F) << 21 | (file[7] & 0x7F) << 14 | (file[8] & 0x7F) << 7 |
                 (file[9] & 0x7F));
}

const std::string song = audio(5000);

std::string v3frames()
{
    return frame(3, "TIT2", latin("Blue in Green")) + frame(3, "TPE1", utf16("Miles Davis")) +
           frame(3, "TALB", latin("Kind of Blue")) +
           frame(3, "APIC", std::string("\0image/png\0\3\0\x89PNG", 16)) +
           frame(3, "TCON", latin("(8)Jazz")) + frame(3, "TRCK", latin("3/12")) +
           frame(3, "TYER", latin("1959")) + frame(3, "PRIV", std::string("owner\0\1\2\3", 9)) +
           frame(3, "COMM", comment("iTunNORM", " 0000021A 000002C4")) +
           frame(3, "COMM", comment("", "Modal, and slow"));
}

std::string v4frames()
{
    return frame(4, "TIT2", utf8("Blue in Green")) + frame(4, "TPE1", utf8("Miles Davis")) +
           frame(4, "TXXX", utf8(std::string("REPLAYGAIN\0-6.2 dB", 18))) +
           frame(4, "TRCK", latin("3/12")) + frame(4, "TDRC", latin("1959-08-17")) +
           frame(4, "COMM", comment("", "Modal"));
}

// The frames in the order of a tag written anew: those of other programs
// first, as they were, then the shown ones (the fields' IDs, a comment whose
// description is empty), as they were among themselves.
std::vector<std::string> shownlast(const std::vector<std::string> &frames)
{
    static const char *const shown[] = {"TIT2", "TPE1", "TALB", "TCON", "TRCK", "TYER", "TDRC"};
    auto isshown = [](const std::string &f) {
        for (const char *id : shown)
            if (f.compare(0, 4, id) == 0)
                return true;
        // a comment's description, in ISO-8859-1 or UTF-8, is empty
        return f.compare(0, 4, "COMM") == 0 && f.size() > 14 && f[10] != 1 && f[14] == 0;
    };
    std::vector<std::string> out;
    for (const auto &f : frames)
        if (!isshown(f))
            out.push_back(f);
    for (const auto &f : frames)
        if (isshown(f))
            out.push_back(f);
    return out;
}

// The frames of before with those at the given places put in their stead.
std::vector<std::string> with(std::vector<std::string> frames,
                              const std::vector<std::pair<size_t, std::string>> &changes)
{
    for (const auto &c : changes)
        frames[c.first] = c.second;
    return frames;
}

} // namespace

TEST(savecommand, eachfieldchangesitsframeandnothingelse)
{
    const std::string v3 = tag(3, v3frames(), 0, 400), v4 = tag(4, v4frames(), 0, 400);
    const std::vector<std::string> f3 = framesof(v3), f4 = framesof(v4);
    // a change that moves a frame of another program writes the file anew,
    // the shown frames last; one that does not is written in place
    const bool inplace = false, anew = true;
    const struct {
        const char *line;
        const std::string &file;
        std::vector<std::string> frames;
        bool anew;
    } cases[] = {
        {"title New Title", v3, with(f3, {{0, frame(3, "TIT2", latin("New Title"))}}), anew},
        {"title Café", v3, with(f3, {{0, frame(3, "TIT2", latin("Caf\xe9"))}}), anew},
        {"title 日本", v3,
         with(f3, {{0, frame(3, "TIT2", std::string("\1\xff\xfe\xe5\x65\x2c\x67", 7))}}), anew},
        {"title 日本", v4, with(f4, {{0, frame(4, "TIT2", utf8("日本"))}}), anew},
        {"title Blue in Green", v3, f3, inplace},
        {"artist Miles Davis", v3, f3, inplace}, // the same text in UTF-16 stays
        {"year 1959", v4, f4, inplace},          // a time stamp of that year stays
        {"year 1960", v4, with(f4, {{4, frame(4, "TDRC", utf8("1960"))}}), inplace},
        {"year 1960", v3, with(f3, {{6, frame(3, "TYER", latin("1960"))}}), inplace},
        {"year 1961-02-03", v3, with(f3, {{6, frame(3, "TYER", latin("1961"))}}), inplace},
        {"year 1961-02-03", v4, with(f4, {{4, frame(4, "TDRC", utf8("1961-02-03"))}}), inplace},
        {"track 3", v3, f3, inplace},
        {"track 5", v3, with(f3, {{5, frame(3, "TRCK", latin("5/12"))}}), inplace},
        {"genre Jazz", v3, f3, inplace},
        {"genre Rock", v3, with(f3, {{4, frame(3, "TCON", latin("Rock"))}}), anew},
        {"genre (8)", v3, f3, inplace},
        // a genre of no code: the frame holds it as given
        {"genre Synthwave", v3, with(f3, {{4, frame(3, "TCON", latin("Synthwave"))}}), anew},
        {"genre Blues", v3, with(f3, {{4, frame(3, "TCON", latin("Blues"))}}), anew},
        // the last frame: nothing after it moves
        {"comment Fast", v3, with(f3, {{9, frame(3, "COMM", std::string("\0eng\0Fast", 9))}}),
         inplace},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        scratchfile f(c.file + song);
        freshmodule();
        fillpending();
        setreply(c.line, textutf8);
        // the line's field alone reaches the ID3v2 tag: the others are kept
        unsigned mark = strncmp(c.line, "title", 5) == 0    ? giventitle
                        : strncmp(c.line, "artist", 6) == 0 ? givenartist
                        : strncmp(c.line, "year", 4) == 0   ? givenyear
                        : strncmp(c.line, "track", 5) == 0  ? giventrack
                        : strncmp(c.line, "genre", 5) == 0  ? givengenre
                                                            : givencomment;
        pendingkept = givenall & ~mark;
        EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
        std::string after = f.bytes();
        EXPECT_EQ(c.anew ? shownlast(c.frames) : c.frames, framesof(after));
        size_t size = c.anew ? v2size(after) : c.file.size();
        EXPECT_EQ(c.anew, size != c.file.size());
        EXPECT_EQ(size + song.size(), after.size()); // no block: the file had none
        EXPECT_TRUE(song == after.substr(size, song.size()));
        EXPECT_EQ(c.file.substr(0, 6), after.substr(0, 6)); // version and flags
    }
}

TEST(savecommand, nullduplicatesandfieldswithoutaframe)
{
    // two titles, the first empty; no album; a second comment of the user's
    const std::string body = frame(3, "TIT2", latin("")) + frame(3, "TIT2", latin("Old")) +
                             frame(3, "TPE1", latin("Band")) + frame(3, "TYER", latin("2001")) +
                             frame(3, "COMM", comment("", "one")) +
                             frame(3, "COMM", comment("iTunPGAP", "0")) +
                             frame(3, "COMM", comment("", "two"));
    const std::string v3 = tag(3, body, 0, 300);
    const std::vector<std::string> f = framesof(v3);
    scratchfile s(v3 + song);
    freshmodule();
    fillpending();
    setreply("title New");
    setreply("artist NULL");
    setreply("album First Album");
    setreply("comment three");
    pendingkept = givenyear | giventrack | givengenre;
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + s.path()));
    // the iTunes comment moves: the file is written anew, the shown frames last
    const std::vector<std::string> want = {f[5], frame(3, "TIT2", latin("New")), f[3],
                                           frame(3, "COMM", std::string("\0eng\0three", 10)),
                                           frame(3, "TALB", latin("First Album"))};
    EXPECT_EQ(want, framesof(s.bytes()));
    EXPECT_TRUE(song == s.bytes().substr(v2size(s.bytes()), song.size()));
}

TEST(savecommand, afilewithoutanid3v2taggetstheblockalone)
{
    scratchfile f(song);
    freshmodule();
    fillpending();
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    EXPECT_TRUE(song + blockof(pendingtag) == f.bytes());
}

TEST(savecommand, atagthatdoesnotfitiswrittenanew)
{
    const std::string v4 = tag(4, v4frames(), 0, 0);
    scratchfolder folder("anew");
    scratchfile f(v4 + song + block("Old", "Old", "Old album"), "anew/song.mp3");
    chmod(f.path(), 0640);
    freshmodule();
    fillpending();
    const std::string title(300, 'x');
    setreply("title " + title);
    pendingkept = givenall & ~giventitle;
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    std::string after = f.bytes();
    std::vector<std::string> want = framesof(v4);
    want[0] = frame(4, "TIT2", utf8(title));
    want = shownlast(want);
    EXPECT_EQ(want, framesof(after));
    size_t size = v2size(after);
    size_t frames = 0;
    for (const auto &x : want)
        frames += x.size();
    EXPECT_EQ(10 + frames + 1024 + (song.size() + 0) / 1000, size); // the padding stated
    EXPECT_EQ(std::string(size - 10 - frames, '\0'), after.substr(10 + frames, size - 10 - frames));
    EXPECT_TRUE(song == after.substr(size, song.size()));
    // the block as set writes it, the old album kept: none was given
    EXPECT_EQ("Old album", after.substr(size + song.size() + 63, 9));
    EXPECT_EQ(size + song.size() + 128, after.size());
    struct stat st;
    ASSERT_EQ(0, stat(f.path(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>(), folder.newfiles());
}

TEST(savecommand, loadthensaveleaveseverybyte)
{
    const std::string v3 = tag(3, v3frames(), 0, 64);
    const std::string file = v3 + song + block("Blue", "Miles", "Kind", "1959", "Modal", 3, 8);
    scratchfile f(file);
    freshmodule();
    EXPECT_EQ("Blue\1Miles\1Kind\1Jazz\0013\0011959\1Modal",
              setreply(std::string("load ") + f.path()));
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    EXPECT_TRUE(file == f.bytes());

    // a shorter title moves the picture: the file is written anew once, the
    // shown frames after the others; the title's bytes of the block change
    EXPECT_EQ("Green", setreply("title Green"));
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    std::string first = f.bytes();
    std::vector<std::string> frames = framesof(v3);
    frames[0] = frame(3, "TIT2", latin("Green"));
    EXPECT_EQ(shownlast(frames), framesof(first));
    size_t size = v2size(first);
    EXPECT_TRUE(song == first.substr(size, song.size()));
    std::string block = file.substr(file.size() - 128);
    block.replace(3, 30, std::string("Green") + std::string(25, '\0'));
    EXPECT_TRUE(block == first.substr(size + song.size()));

    // and every save after it fits in place: only the shown frames' bytes
    // and the block's change, never those of the picture or the others
    EXPECT_EQ("Blue in Green", setreply("title Blue in Green"));
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    std::string second = f.bytes();
    ASSERT_EQ(first.size(), second.size());
    frames[0] = frame(3, "TIT2", latin("Blue in Green"));
    EXPECT_EQ(shownlast(frames), framesof(second));
    size_t others = 0;
    for (const auto &x : framesof(first))
        others += x.compare(0, 4, "APIC") == 0 || x.compare(0, 4, "PRIV") == 0 ||
                          (x.compare(0, 4, "COMM") == 0 && x[14] != 0)
                      ? x.size()
                      : 0;
    EXPECT_TRUE(first.substr(0, 10 + others) == second.substr(0, 10 + others));
    EXPECT_TRUE(first.substr(size, song.size()) == second.substr(size, song.size()));
}

TEST(savecommand, largeframeslefttothefilearewrittenanewwhole)
{
    // two pictures and a private frame large enough to stay in the file
    // while the tag is rebuilt, with the shown frames between them: a title
    // of another length moves them, and the new file holds each whole
    const std::string one = frame(3, "APIC", std::string("\0image/png\0\3\0", 14) + audio(9000));
    const std::string two = frame(3, "APIC", std::string("\0image/png\0\4\0", 14) + audio(7000));
    const std::string mine = frame(3, "PRIV", "me" + std::string(1, '\0') + audio(5000));
    const std::string body = frame(3, "TIT2", latin("Old")) + one +
                             frame(3, "TPE1", latin("Band")) + two + mine +
                             frame(3, "COMM", comment("", "note"));
    const std::string v3 = tag(3, body, 0, 100);
    scratchfile f(v3 + song);
    freshmodule();
    fillpending();
    setreply("title A title that does not fit the old one");
    pendingkept = givenall & ~giventitle;
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    const std::vector<std::string> want = {
        one,
        two,
        mine,
        frame(3, "TIT2", latin("A title that does not fit the old one")),
        frame(3, "TPE1", latin("Band")),
        frame(3, "COMM", comment("", "note"))};
    std::string after = f.bytes();
    EXPECT_EQ(want, framesof(after));
    EXPECT_TRUE(song == after.substr(v2size(after), song.size()));
}

TEST(savecommand, loadofatagwithoutblockrepliesasthetagscommand)
{
    const std::string v4 = tag(4, v4frames(), 0, 64);
    scratchfile f(v4 + song);
    freshmodule();
    EXPECT_EQ("Blue in Green\1Miles Davis\1NULL\1NULL\0013\0011959\1Modal",
              setreply(std::string("load ") + f.path()));
    EXPECT_EQ(std::string("Blue in Green"), pendingtag.title);
    EXPECT_EQ(3, pendingtag.track);
    EXPECT_EQ(nogenre, pendingtag.genre);
    EXPECT_EQ(std::string("1959"), pendingtag.year);
    // a load and a save leave the file byte for byte: the tag as it was, no block added
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    EXPECT_TRUE(v4 + song == f.bytes());
}

TEST(savecommand, refusedtagsareleftbyteforbyte)
{
    const std::string title = frame(3, "TIT2", latin("Old"));
    const struct {
        const char *name;
        std::string file;
        const char *why;
    } cases[] = {
        {"v2.2", tag(2, frame(2, "TT2", latin("Old"))),
         "v2refused: the ID3v2 tag is of version 2.2, which tavisk does not rewrite; set still "
         "writes the ID3v1 block"},
        {"v2.5", tag(5, title),
         "v2refused: the ID3v2 tag has a version or a flag that tavisk does not know; set still "
         "writes the ID3v1 block"},
        {"unknown header flag", tag(3, title, 0x08),
         "v2refused: the ID3v2 tag has a version or a flag that tavisk does not know; set still "
         "writes the ID3v1 block"},
        {"unsynchronised", tag(3, title, 0x80),
         "v2refused: the ID3v2 tag is unsynchronised, a form tavisk does not rewrite; set still "
         "writes the ID3v1 block"},
        {"unsynchronised frame", tag(4, frame(4, "TIT2", latin("Old"), 0x0002)),
         "v2refused: the ID3v2 tag is unsynchronised, a form tavisk does not rewrite; set still "
         "writes the ID3v1 block"},
        {"compressed", tag(3, frame(3, "TIT2", latin("Old"), 0x0080)),
         "v2refused: a frame to change is compressed, encrypted or grouped; set still writes the "
         "ID3v1 block"},
        {"encrypted", tag(4, frame(4, "TIT2", latin("Old"), 0x0004)),
         "v2refused: a frame to change is compressed, encrypted or grouped; set still writes the "
         "ID3v1 block"},
        {"grouped", tag(3, frame(3, "TIT2", latin("Old"), 0x0020)),
         "v2refused: a frame to change is compressed, encrypted or grouped; set still writes the "
         "ID3v1 block"},
        {"unknown frame flag", tag(3, frame(3, "TIT2", latin("Old"), 0x0001)),
         "v2refused: the ID3v2 tag has a version or a flag that tavisk does not know; set still "
         "writes the ID3v1 block"},
        {"footer", tag(4, title, 0x10, 0),
         "v2refused: the ID3v2 tag has a footer; set still writes the ID3v1 block"},
        {"checksum", tag(3, std::string("\0\0\0\x0a\x80\0\0\0\0\0\1\2\3\4", 14) + title, 0x40),
         "v2refused: the ID3v2 tag holds a checksum of its frames; set still writes the ID3v1 "
         "block"},
        {"frame past the tag", tag(3, title.substr(0, 7) + "\x40" + title.substr(8), 0, 0),
         "v2refused: the ID3v2 tag is damaged; set still writes the ID3v1 block"},
        {"bytes in the padding", tag(3, title + std::string("\0\0x", 3), 0, 4),
         "v2refused: the ID3v2 tag is damaged; set still writes the ID3v1 block"},
        {"tag past the file", tag(3, title, 0, 20000),
         "v2refused: the ID3v2 tag is damaged; set still writes the ID3v1 block"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.file + (std::string(c.name) == "tag past the file" ? "" : song);
        if (std::string(c.name) == "tag past the file")
            file = file.substr(0, 300);
        scratchfile f(file);
        freshmodule();
        fillpending();
        EXPECT_EQ("E:FAILURE", setreply(std::string("save ") + f.path()));
        EXPECT_EQ(c.why, setreply("why"));
        EXPECT_TRUE(file == f.bytes());
    }
}

TEST(savecommand, acodepageclientstextisconvertedfromthecodepage)
{
    const std::string v4 = tag(4, frame(4, "TIT2", utf8("Old")), 0, 100);
    scratchfile f(v4 + song);
    freshmodule();
    fillpending();
    setreply("title Caf\xe9 cr\xe8me", textcodepage); // code page 1252's own bytes
    pendingkept = givenall & ~giventitle;
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path(), textcodepage));
    EXPECT_EQ(frame(4, "TIT2", utf8("Café crème")), framesof(f.bytes())[0]);
}

namespace
{

TEST(savecommand, aloadandasaveleaveeveryformofthefilebyteforbyte)
{
    const std::string v3 = tag(3, v3frames(), 0, 64), v4 = tag(4, v4frames(), 0, 64);
    const std::string b = block("Song", "Band", "Album", "2001", "Fine", 5, 17);
    const struct {
        const char *name;
        std::string file;
    } forms[] = {{"v2.3 and a block", v3 + song + b},
                 {"v2.4 alone", v4 + song},
                 {"v2.3 alone", v3 + song},
                 {"a block alone", song + b}};
    for (const auto &c : forms) {
        SCOPED_TRACE(c.name);
        scratchfile f(c.file);
        freshmodule();
        setreply(std::string("load ") + f.path(), textutf8);
        EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path(), textutf8));
        EXPECT_TRUE(c.file == f.bytes());
    }
}

// What a field asks for that the file's tags cannot hold is refused, not
// promised: a genre of no code where only a block holds it, a year that no
// frame holds as one.
TEST(savecommand, whatthetagscannotholdisrefused)
{
    const std::string v3 = tag(3, frame(3, "TYER", latin("1999")), 0, 200);
    const std::string v4 = tag(4, frame(4, "TDRC", latin("1999")), 0, 200);
    const std::string b = block("Song", "Band", "", "2001", "Fine", 5, 17);
    const struct {
        const char *line;
        std::string file;
        const char *why; // the code, or NULL for a save that writes
        std::string frame;
    } cases[] = {
        {"genre Synthwave", song + b, "nogenre", ""},
        {"genre Synthwave", v3 + song + b, NULL, frame(3, "TCON", latin("Synthwave"))},
        {"year 59", v3 + song + b, "badyear", ""},
        {"year l959", v4 + song, "badyear", ""},
        {"year 59", song + b, NULL, ""},
        {"year 19601", v4 + song + b, NULL, frame(4, "TDRC", utf8("1960"))},
        {"year 1959-08-17", v4 + song, NULL, frame(4, "TDRC", utf8("1959-08-17"))},
        {"year 1959-08-17", v3 + song, NULL, frame(3, "TYER", latin("1959"))},
        {"year 2004-05-12T10:20", v4 + song, NULL, frame(4, "TDRC", utf8("2004-05-12T10:20"))},
        {"year 2004-5-12", v4 + song, NULL, frame(4, "TDRC", utf8("2004"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " on " + std::to_string(c.file.size()));
        scratchfile f(c.file);
        freshmodule();
        fillpending();
        setreply(c.line, textutf8);
        std::string reply = setreply(std::string("save ") + f.path(), textutf8);
        if (c.why) {
            EXPECT_EQ("E:FAILURE", reply);
            std::string why = setreply("why");
            EXPECT_EQ(c.why, why.substr(0, why.find(':')));
            EXPECT_TRUE(c.file == f.bytes());
            continue;
        }
        EXPECT_EQ("S:DONE", reply);
        if (!c.frame.empty()) {
            std::vector<std::string> got = framesof(f.bytes());
            EXPECT_NE(got.end(), std::find(got.begin(), got.end(), c.frame));
        }
    }
}

} // namespace

TEST(savecommand, albumartistanddiscarewrittentotheirframesalone)
{
    const std::string v3 = tag(3, v3frames() + frame(3, "TPOS", latin("1/2")), 0, 400);
    const std::string v4 = tag(4, v4frames() + frame(4, "TPE2", utf8("Band")), 0, 400);
    const struct {
        const char *line;
        const std::string &file;
        const char *reply;  // the field command's
        const char *fields; // the tags reply's album artist and disc after the save
        const char *frame;  // the frame of the field, "" for none
        std::string bytes;  // its content
    } cases[] = {
        {"albumartist Various", v3, "Various",
         "Various\1"
         "1",
         "TPE2", latin("Various")},
        {"disc 2", v3, "2",
         "NULL\1"
         "2",
         "TPOS", latin("2/2")}, // the total kept
        {"disc 3/4", v3, "3/4",
         "NULL\1"
         "3",
         "TPOS", latin("3/4")},
        {"disc 007", v3, "7",
         "NULL\1"
         "7",
         "TPOS", latin("7/2")},
        {"disc NULL", v3, "NULL", "NULL\1NULL", "", ""},
        {"albumartist NULL", v4, "NULL", "NULL\1NULL", "", ""},
        {"albumartist 日本", v4, "日本", "日本\1NULL", "TPE2", utf8("日本")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        scratchfile f(c.file + song);
        freshmodule();
        EXPECT_NE(std::string::npos, setreply(std::string("load ") + f.path()).find("Blue"));
        EXPECT_EQ(c.reply, setreply(c.line, textutf8));
        EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
        char data[900];
        strcpy(data, f.path());
        tagscommand(data, textutf8);
        std::string reply = data;
        EXPECT_EQ(c.fields, reply.substr(reply.size() - strlen(c.fields)));
        // the other frames as they were: the field's alone changed, added or dropped
        std::vector<std::string> before = framesof(c.file), after = framesof(f.bytes());
        auto isfield = [&](const std::string &fr) {
            return fr.compare(0, 4, c.line[0] == 'd' ? "TPOS" : "TPE2") == 0;
        };
        before.erase(std::remove_if(before.begin(), before.end(), isfield), before.end());
        std::vector<std::string> put;
        for (const std::string &fr : after)
            if (isfield(fr))
                put.push_back(fr);
        after.erase(std::remove_if(after.begin(), after.end(), isfield), after.end());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
        std::vector<std::string> want;
        if (*c.frame)
            want.push_back(frame(c.file[3], c.frame, c.bytes));
        EXPECT_EQ(want, put);
    }
    // set writes the block alone, which holds neither
    scratchfile f(song);
    freshmodule();
    fillpending();
    setreply("albumartist Various");
    setreply("disc 2");
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + f.path()));
    EXPECT_TRUE(song + blockof(pendingtag) == f.bytes());
}

TEST(savecommand, afileofanotherkindisneverwritten)
{
    const std::string streaminfo = std::string("\x80\0\0\x22", 4) + std::string(34, '\x11');
    const std::string asfguid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C",
                              16);
    const struct {
        const char *kind;
        std::string file;
    } cases[] = {
        {"FLAC", "fLaC" + streaminfo + song},
        {"FLAC after an ID3v2 tag",
         tag(3, frame(3, "TIT2", latin("Old")), 0, 100) + "fLaC" + streaminfo + song},
        // the picture is passed over unread: the bytes after the tag are read alone
        {"FLAC after an ID3v2 tag that a picture ends",
         tag(3, frame(3, "TIT2", latin("Old")) + frame(3, "APIC", std::string(6000, 'p')), 0, 0) +
             "fLaC" + streaminfo + song},
        {"Ogg", "OggS" + std::string(60, '\0') + song},
        {"MP4", std::string("\0\0\0\x18"
                            "ftypM4A ",
                            12) +
                    std::string(12, '\0') + song},
        {"ASF", asfguid + std::string(40, '\0') + song},
        {"WAV", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(40, '\0')},
        {"AIFF", std::string("FORM\0\0\0\x24"
                             "AIFFCOMM",
                             16) +
                     std::string(40, '\0')},
        {"FLAC with a block", "fLaC" + streaminfo + song + blockof(pendingtag)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        scratchfile f(c.file);
        freshmodule();
        fillpending();
        for (const char *line : {"set ", "save "}) {
            SCOPED_TRACE(line);
            EXPECT_EQ("E:FAILURE", setreply(std::string(line) + f.path()));
            EXPECT_EQ("format: the file is FLAC, Ogg, MP4, WMA, WAV or AIFF, whose tags tavisk "
                      "shows but does not write; nothing was written",
                      setreply("why"));
            EXPECT_TRUE(c.file == f.bytes());
        }
        // remove takes off a block alone, such as an earlier release's set appended
        bool block = c.file.size() > 128 && c.file.compare(c.file.size() - 128, 3, "TAG") == 0;
        EXPECT_EQ(block ? "S:DONE" : "E:NO_TAG", setreply(std::string("remove ") + f.path()));
        EXPECT_TRUE(c.file.substr(0, c.file.size() - (block ? 128 : 0)) == f.bytes());
    }
    // an MP3 whose audio begins with bytes of another kind's mark is written
    scratchfile mp3(std::string("fLa") + song);
    freshmodule();
    fillpending();
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + mp3.path()));
}
