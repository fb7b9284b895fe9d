// taginfotest.cpp - the block layout, encoding and decoding, the genre names
#include <gtest/gtest.h>
#include <string.h>

#include "scratchfile.h"
#include "tag/taginfo.h"

// Checks the 128-byte ID3v1 block against taginfo in both directions, then the marker test and the
// genre lookups. Expected bytes come from block, which is given the field values directly, so
// buildtag is compared with a layout it did not produce. decodetag is then run on built blocks and
// on raw ones that buildtag would not write, such as fields padded with spaces. The genre tests go
// from code to name and back, and then try spellings that should or should not match.
TEST(buildtag, emptyrecordismarkerandzeros)
{
    taginfo tag = makerecord("", "", "", "", "", 0, 0);
    EXPECT_EQ(std::string("TAG") + std::string(125, '\0'), blockof(tag));
}

TEST(buildtag, eachfieldatitsoffset)
{
    taginfo tag = makerecord("Title", "Artist", "Album", "1999", "Comment", 7, 17);
    EXPECT_EQ(block("Title", "Artist", "Album", "1999", "Comment", 7, 17), blockof(tag));
}

TEST(buildtag, terminatorslotisnevercopied)
{
    taginfo tag = makerecord("", "", "", "", "", 0, 0);
    // Each index is the slot after the field's last usable byte. buildtag must stop at 30, 4 or 29
    // bytes, or an x would spill into the block.
    tag.title[30] = 'x';
    tag.artist[30] = 'x';
    tag.album[30] = 'x';
    tag.year[4] = 'x';
    tag.comment[29] = 'x';
    EXPECT_EQ(std::string::npos, blockof(tag).find('x'));
}

TEST(buildtag, commentbyte125)
{
    // The comment starts at 97, so 28 characters end at 124 and leave byte 125 zero, which ID3v1.1
    // readers need before they take byte 126 as a track. A 29th character lands on 125.
    std::string c28(28, 'c'), c29(29, 'c');
    EXPECT_EQ('\0', blockof(makerecord("", "", "", "", c28.c_str(), 0, 0))[125]);
    EXPECT_EQ('c', blockof(makerecord("", "", "", "", c29.c_str(), 0, 0))[125]);
}

TEST(tagcodec, roundtripgivesbackrecord)
{
    std::string t30(30, 'T'), c29(29, 'C');
    const taginfo records[] = {
        makerecord("", "", "", "", "", 0, 0),
        makerecord(t30.c_str(), t30.c_str(), t30.c_str(), "2024", c29.c_str(), 255, 255),
        makerecord("a", "b", "c", "d", "e", 1, 148),
        makerecord("\x01\xff high", "E:x", "", "19", " ", 128, 0),
    };
    for (const taginfo &tag : records) {
        tagblock b;
        buildtag(tag, b);
        taginfo back;
        // The 0x55 fill makes memcmp catch any byte that decodetag leaves unset, including those
        // after a field's terminator.
        memset(&back, 0x55, sizeof back);
        decodetag(b, back);
        EXPECT_EQ(0, memcmp(&tag, &back, sizeof tag)) << tag.title;
    }
}

TEST(decodetag, keepsspacesandterminateseachfield)
{
    std::string raw = block("Song", "Band", "Disc", "1999", "Note", 3, 9, ' ');
    taginfo tag;
    memset(&tag, 0x55, sizeof tag);
    decodetag(*reinterpret_cast<const tagblock *>(raw.data()), tag);
    EXPECT_EQ("Song" + std::string(26, ' '), tag.title);
    EXPECT_EQ("Band" + std::string(26, ' '), tag.artist);
    EXPECT_EQ("Disc" + std::string(26, ' '), tag.album);
    EXPECT_STREQ("1999", tag.year);
    EXPECT_EQ("Note" + std::string(25, ' '), tag.comment);
    EXPECT_EQ(3, tag.track);
    EXPECT_EQ(9, tag.genre);
}

TEST(decodetag, id3v10commentof30leavesits30thastrack)
{
    std::string raw = block("", "", "", "", "");
    // The 30 bytes fill 97 to 126. The comment keeps 29 of them, and the last, '3', is read as
    // track 51 because decodetag does not ask for a zero at 125.
    memcpy(&raw[97], "abcdefghijklmnopqrstuvwxyz0123", 30);
    taginfo tag;
    decodetag(*reinterpret_cast<const tagblock *>(raw.data()), tag);
    EXPECT_STREQ("abcdefghijklmnopqrstuvwxyz012", tag.comment);
    EXPECT_EQ('3', tag.track);
}

TEST(hasmarker, eachletterineithercase)
{
    const struct {
        const char *marker;
        // "T@G" is there because '@' is the code just below 'A', so a loose way of ignoring case
        // could let it through.
        bool want;
    } cases[] = {{"TAG", true},  {"tag", true},   {"tAg", true},  {"TaG", true},    {"TAB", false},
                 {"XTA", false}, {"TA\0", false}, {"T@G", false}, {"\0\0\0", false}};
    for (const auto &c : cases) {
        tagblock b;
        memset(&b, 0, sizeof b);
        memcpy(b.marker, c.marker, 3);
        EXPECT_EQ(c.want, hasmarker(b)) << c.marker;
    }
}

TEST(genres, namesbycodeandcodesbyname)
{
    const struct {
        int code;
        const char *name;
    } names[] = {
        {0, "Blues"},
        {8, "Jazz"},
        {44, "Space"},
        {128, "Club-House"},
        {140, "Contemporary Christian"},
        {147, "Synthpop"},
        {149, "Art Rock"},
        {185, "Neue Deutsche Welle"},
        {191, "Psybient"},
        // the table's own spellings, which scripts compare against
        {67, "Psychadelic"},
        {113, "Tabgo"},
        {118, "Ryhtmic Soul"},
    };
    for (const auto &n : names) {
        EXPECT_STREQ(n.name, genrename(n.code));
        EXPECT_EQ(n.code, genrecode(n.name));
    }
    size_t longest = 0;
    for (int code = 0; code < genrecount; code++) {
        // The longest name is "Contemporary Christian", 12 + 1 + 9 = 22 characters.
        longest = std::max(longest, strlen(genrename(code)));
        // no name twice; "Unknown" by name is no genre, 255
        EXPECT_EQ(code == unknowngenre ? nogenre : code, genrecode(genrename(code)));
    }
    EXPECT_EQ(22u, longest);
    EXPECT_EQ(78, genrecode("rOCK & rOLL"));
    EXPECT_EQ(8, genrecode("  Jazz "));
    // other players' spellings name the same codes
    EXPECT_EQ(67, genrecode("Psychedelic"));
    EXPECT_EQ(133, genrecode("worldbeat"));
    EXPECT_EQ(133, genrecode("Afro-Punk"));
    // names as people write them: blanks of any kind anywhere, the marks - / . '
    const struct {
        const char *name;
        int code;
    } written[] = {
        {"Hip Hop", 7},       {"hiphop", 7},        {"R & B", 14},       {"Synth-pop", 147},
        {"J-Pop", 146},       {"Humor", 100},       {"Rock\t", 17},      {"Rock\xa0", 17},
        {"\xc2\xa0Rock", 17}, {"Rock  & Roll", 78}, {"jazz + funk", 29}, {"Pop / Funk", 62},
        {"Ja zz", 8},         {"drum'n bass", -1},  {"Lo Fi", 71},       {"alt rock", 40},
        {"Rock'n'Roll", -1},  {"Trip - Hop", 27},   {"Euro House", 124}, {"Post Punk", 175},
    };
    // An ampersand or plus is not dropped like the other marks, and 'n does not stand for &, so
    // "Rock'n'Roll" finds nothing while "Rock  & Roll" gives 78.
    for (const auto &w : written)
        EXPECT_EQ(w.code, genrecode(w.name)) << w.name;
    // The first three have nothing left once blanks and marks are dropped, and must not match.
    // "Jaz" and "Jazzz" show that a name has to match whole.
    for (const char *other : {"", " ", "-", "Jaz", "Jazzz", "Abstract", "J\xe1zz", "Jazz+"})
        EXPECT_EQ(-1, genrecode(other)) << other;
}

TEST(genres, namesoutsidethetableareunknown)
{
    // 192 is one past Psybient, the last named code, and the negative codes must not be used as an
    // index.
    for (int code : {-1, 192, 255, 300, INT32_MIN})
        EXPECT_STREQ("Unknown", genrename(code)) << code;
    EXPECT_STREQ("Blues", genrename(0));
    EXPECT_STREQ("Unknown", genrename(148));
}
