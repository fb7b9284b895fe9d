// savefaulttest.cpp - the save command when the system fails it part-way, through the fault
// seam, a size limit and a folder that cannot be written: the file as it was, no file left
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commands/setcmd.h"
#include "faultseam.h"
#include "scratchfile.h"
#include "setreply.h"
#include "v2bytes.h"

namespace
{

// A pending tag whose title alone reaches the ID3v2 tag.
void pendingtitle(const std::string &title)
{
    freshmodule();
    fillpending();
    setreply("title " + title);
    pendingkept = givenall & ~giventitle;
}

const std::string song = audio(20000);

// Room for a short title in place; none for a long one, which writes the file anew.
const std::string roomy =
    tag(3, frame(3, "TIT2", latin("Old")) + frame(3, "TPE1", latin("Band")), 0, 200);
const std::string tight =
    tag(4, frame(4, "TIT2", latin("Old")) + frame(4, "TPE1", latin("Band")), 0, 0);
const std::string longtitle(400, 't');

} // namespace

TEST(savetags, failuresleavethefileasitwas)
{
    const struct {
        const char *name;
        std::string file;
        std::string title;
        std::function<void(const char *path)> fault;
        const char *why;
    } cases[] = {
        {"in place, the block refused after the tag", roomy, "New",
         [](const char *) { failwrite(2); }, "disk: the disk refused the write"},
        {"anew, the flush fails", tight, longtitle, [](const char *) { failnextflush(); },
         "disk: the new file could not be written to the disk"},
        {"anew, the swap is refused", tight, longtitle, [](const char *) { failnextrename(); },
         "inuse: another program keeps the file from being replaced (a player playing it?); stop "
         "the song or close the program, then try again, or use set"},
        {"anew, a write of the copy fails", tight, longtitle,
         [](const char *) { cutwritesafter(4096); }, "disk: the disk refused the write"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.file + song + block("Old", "Band");
        scratchfolder folder("save");
        scratchfile f(file, "save/song.mp3");
        pendingtitle(c.title);
        c.fault(f.path());
        EXPECT_EQ("E:FAILURE", setreply(std::string("save ") + f.path()));
        clearfaults();
        EXPECT_EQ(c.why, setreply("why"));
        EXPECT_TRUE(file == f.bytes());
        EXPECT_EQ(std::vector<std::string>(), folder.newfiles());
    }
}

TEST(savetags, aseconddiskrefusalleavesthepartitsays)
{
    // the tag goes in part-way and the disk then refuses its undo too; a
    // longer title moves only the artist's frame, so it is written in place
    std::string file = roomy + song;
    scratchfile f(file);
    pendingtitle("A title of some length");
    cutwritesafter(12);
    EXPECT_EQ("E:FAILURE", setreply(std::string("save ") + f.path()));
    clearfaults();
    EXPECT_EQ(
        "leftpart: the disk refused the write and its undo; part of the new tag is in the file",
        setreply("why"));
    // the 12 bytes from the first that changed, and no other
    std::string after = f.bytes();
    ASSERT_EQ(file.size(), after.size());
    size_t lo = 0;
    while (lo < file.size() && file[lo] == after[lo])
        lo++;
    EXPECT_LT(lo, roomy.size());
    EXPECT_TRUE(file.substr(lo + 12) == after.substr(lo + 12));
}

TEST(savetags, afilethatgrowsduringthecopyisleftalone)
{
    std::string file = tight + song;
    scratchfolder folder("grow");
    scratchfile f(file, "grow/song.mp3");
    pendingtitle(longtitle);
    // the header, the tag with the bytes after it (FLAC stands behind one
    // in some files), the end, then the copy's first read
    growonread(4, f.path(), "more", 4);
    EXPECT_EQ("E:FAILURE", setreply(std::string("save ") + f.path()));
    clearfaults();
    EXPECT_EQ("changed: the file changed while tavisk copied it", setreply("why"));
    EXPECT_TRUE(file + "more" == f.bytes());
    EXPECT_EQ(std::vector<std::string>(), folder.newfiles());
}

TEST(savetags, afulldiskduringthecopyleavesnothing)
{
    // the size limit lets the new file grow to 8 KB, not to the original's size
    std::string file = tight + song;
    scratchfolder folder("full");
    scratchfile f(file, "full/song.mp3");
    int status = inchild(
        [&] {
            pendingtitle(longtitle);
            if (setreply(std::string("save ") + f.path()) != "E:FAILURE")
                return 1;
            return setreply("why") == "disk: the disk refused the write" ? 0 : 2;
        },
        false, 8192);
    EXPECT_EQ(0, status);
    EXPECT_TRUE(file == f.bytes());
    EXPECT_EQ(std::vector<std::string>(), folder.newfiles());
}

TEST(savetags, afolderthatcannotbewrittenleavesthefile)
{
    scratchfolder folder("ro");
    std::string file = tight + song;
    {
        scratchfile f(file, "ro/song.mp3");
        chmod(f.path(), 0666);
        chmod(folder.path(), 0555);
        int status = inchild(
            [&] {
                pendingtitle(longtitle);
                if (setreply(std::string("save ") + f.path()) != "E:FAILURE")
                    return 1;
                return setreply("why") == "nocopy: tavisk writes a copy of the file beside it, and "
                                          "the file's folder refuses it"
                           ? 0
                           : 2;
            },
            true);
        EXPECT_EQ(0, status);
        EXPECT_TRUE(file == f.bytes());
        EXPECT_EQ(std::vector<std::string>(), folder.newfiles());
        // where the tag fits, the same folder is no obstacle
        status = inchild(
            [&] {
                pendingtitle("New");
                return setreply(std::string("save ") + f.path()) == "S:DONE" ? 0 : 1;
            },
            true);
        chmod(folder.path(), 0755);
        EXPECT_EQ(0, status);
    }
}

TEST(savetags, apictureisneitherreadnorwrittenwhereitstays)
{
    // a picture of 1 MB after the text, and room: a title of the same length
    // and an artist of another (the frame after the picture) are written in
    // place, and the picture is passed over by its size, never read
    std::string picture = frame(3, "APIC", std::string("\0image/png\0\3\0", 14) + audio(1 << 20));
    std::string file =
        tag(3, frame(3, "TIT2", latin("Old")) + picture + frame(3, "TPE1", latin("Band")), 0,
            2000) +
        song;
    scratchfile f(file);
    freshmodule();
    fillpending();
    setreply("title New");
    setreply("artist A longer band name");
    pendingkept = givenall & ~(giventitle | givenartist);
    long read = 0;
    countreads(&read);
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + f.path()));
    clearfaults();
    EXPECT_LT(read, 64 * 1024);
    std::string after = f.bytes();
    ASSERT_EQ(file.size(), after.size()); // no block: the file had none
    size_t at = file.find(picture);
    EXPECT_TRUE(after.compare(at, picture.size(), picture) == 0);
    EXPECT_TRUE(after.compare(file.size() - song.size(), song.size(), song) == 0);
    EXPECT_EQ(frame(3, "TIT2", latin("New")), after.substr(10, 14));
    EXPECT_EQ(frame(3, "TPE1", latin("A longer band name")),
              after.substr(10 + 14 + picture.size(), 29));
}

TEST(savetags, anewsaveremovesthenewfilesofkilledsaves)
{
    // what killed saves leave: two new files nobody holds; one a save at work
    // holds (locked); and files that only look alike, which are not tavisk's
    scratchfolder folder("sweep");
    scratchfile f(tight + song, "sweep/song.mp3");
    const std::string base = std::string(folder.path()) + "/";
    for (const char *name : {".tavisk-0badf00d.tmp", ".tavisk-12345678.tmp", ".tavisk-00c0ffee.tmp",
                             ".tavisk-1234567.tmp", ".tavisk-12345678.tmp.mp3"}) {
        FILE *stray = fopen((base + name).c_str(), "wb");
        ASSERT_TRUE(stray && fputs("left", stray) >= 0 && fclose(stray) == 0);
    }
    int held = open((base + ".tavisk-00c0ffee.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    // a child holds it, as another process's save does
    int status = inchild(
        [&] {
            pendingtitle(longtitle);
            return setreply(std::string("save ") + f.path()) == "S:DONE" ? 0 : 1;
        },
        false);
    close(held);
    EXPECT_EQ(0, status);
    std::vector<std::string> left = folder.newfiles();
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{".tavisk-00c0ffee.tmp", ".tavisk-1234567.tmp",
                                        ".tavisk-12345678.tmp.mp3"}),
              left);
}

// Another program's save that puts a new file under the name while tavisk copies the
// file: tavisk's copy is never renamed over it.
TEST(savetags, asavethatanotherprogramsfollowedleavesitsfile)
{
    scratchfolder folder("replaced");
    std::string file = tight + song;
    scratchfile f(file, "replaced/song.mp3");
    const std::string theirs = tag(3, frame(3, "TIT2", latin("Theirs")), 0, 100) + song;
    pendingtitle(longtitle);
    // the stats of a save anew: the open's, then the swap's
    replaceonstat(2, f.path(), theirs);
    EXPECT_EQ("E:FAILURE", setreply(std::string("save ") + f.path()));
    clearfaults();
    std::string why = setreply("why");
    EXPECT_EQ("replaced", why.substr(0, why.find(':')));
    EXPECT_TRUE(theirs == f.bytes());
    EXPECT_EQ(std::vector<std::string>(), folder.newfiles());
}

// A symbolic link stays a link, its target written; a file of two names is written in
// place where the change fits, and refused where it must be written anew.
TEST(savetags, linksstaylinks)
{
    scratchfolder folder("links");
    scratchfile target(tight + song, "links/target.mp3");
    std::string link = std::string(folder.path()) + "/link.mp3";
    ASSERT_EQ(0, symlink(target.path(), link.c_str()));
    pendingtitle(longtitle);
    EXPECT_EQ("S:DONE", setreply("save " + link));
    struct stat st;
    ASSERT_EQ(0, lstat(link.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(std::string::npos, target.bytes().find(longtitle));
    unlink(link.c_str());

    scratchfile shared(tight + song, "links/shared.mp3");
    std::string second = std::string(folder.path()) + "/second.mp3";
    ASSERT_EQ(0, ::link(shared.path(), second.c_str()));
    pendingtitle(longtitle);
    EXPECT_EQ("E:FAILURE", setreply(std::string("save ") + shared.path()));
    std::string why = setreply("why");
    EXPECT_EQ("links", why.substr(0, why.find(':')));
    EXPECT_TRUE(tight + song == shared.bytes());
    scratchfile roomyshared(roomy + song, "links/roomy.mp3");
    std::string third = std::string(folder.path()) + "/third.mp3";
    ASSERT_EQ(0, ::link(roomyshared.path(), third.c_str()));
    pendingtitle("New");
    EXPECT_EQ("S:DONE", setreply(std::string("save ") + roomyshared.path()));
    ASSERT_EQ(0, stat(third.c_str(), &st));
    EXPECT_EQ(2u, st.st_nlink);
    unlink(second.c_str());
    unlink(third.c_str());
}
