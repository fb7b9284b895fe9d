// clienttexttest.cpp - a UTF-8 client's text against the code page of the tag
//
// The native build has code page 1252 built in: é, €, Œ have a form there;
// ő, Cyrillic, Japanese and emoji do not.
#include <gtest/gtest.h>
#include <string.h>

#include "text/clienttext.h"

namespace
{

// What storetext leaves in a field of width bytes (its text), and whether
// it said the value was stored whole.
struct stored {
    std::string text;
    bool whole;
};

stored store(const std::string &value, int width, textmode mode = textutf8)
{
    char field[64];
    memset(field, 'x', sizeof field);
    bool whole = storetext(field, width, width - 1, value.c_str(), mode);
    for (int i = static_cast<int>(strlen(field)); i < width; i++)
        EXPECT_EQ(0, field[i]) << "byte " << i << " after the text is not zero";
    return {field, whole};
}

std::string show(const std::string &field, textmode mode = textutf8)
{
    char out[showsize(30)];
    return showtext(field.c_str(), out, mode);
}

const std::string a29(29, 'A'), a30(30, 'A'), a27(27, 'A'), a28(28, 'A');

std::string dup(const std::string &s, int n)
{
    std::string out;
    while (n--)
        out += s;
    return out;
}

} // namespace

TEST(utf8valid, acceptsonlyshortestformsofcharacters)
{
    const struct {
        const char *text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii \x01", true},
        {"caf\xc3\xa9", true},
        {"\xe2\x82\xac", true},          // €
        {"\xf0\x9f\x98\x80", true},      // 😀
        {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF
        {"caf\xe9", false},              // Latin-1
        {"\xc0\xaf", false},             // overlong /
        {"\xe0\x80\xaf", false},         // overlong /
        {"\xed\xa0\x80", false},         // a surrogate
        {"\xf4\x90\x80\x80", false},     // past U+10FFFF
        {"\xe2\x82", false},             // cut short
        {"\x80", false},                 // a lone continuation
        {"\xf8\x88\x80\x80\x80", false}, // five bytes
    };
    // each also between runs of ASCII, so that it falls at every place of
    // the words taken eight bytes at a time and of the tail's last eight
    for (const auto &c : cases)
        for (int before = 0; before <= 9; before++)
            for (int after = 0; after <= 9; after++) {
                std::string text = std::string(before, 'a') + c.text + std::string(after, 'b');
                EXPECT_EQ(c.valid, utf8valid(text.c_str())) << text;
            }
}

// Every byte at every place of a word and of the bytes after the last one:
// a borrow or a carry between bytes must neither hide one nor invent one.
TEST(printableascii, eachbyteateachplace)
{
    for (int at = 0; at < 19; at++)
        for (int b = 0; b < 256; b++) {
            std::string text(19, 'a');
            text[at] = static_cast<char>(b);
            EXPECT_EQ(b >= 0x20 && b <= 0x7E, printableascii(text.data(), 19)) << at << " " << b;
            EXPECT_TRUE(printableascii(text.data(), at)) << at << " " << b;
        }
    std::string wide = "\x7F\x1F" + std::string(14, '~');
    EXPECT_FALSE(printableascii(wide.data(), 16));
    EXPECT_TRUE(printableascii(wide.data() + 2, 14));
}

TEST(storetext, utf8clientbycharacter)
{
    const struct {
        const char *name;
        std::string value;
        int width;
        std::string want;
        bool whole;
    } cases[] = {
        {"ascii", "Blue in Green", 31, "Blue in Green", true},
        {"latin", "Mot\xc3\xb6rhead Caf\xc3\xa9", 31, "Mot\xf6rhead Caf\xe9", true},
        {"euro",
         "\xe2\x82\xac"
         "100",
         31,
         "\x80"
         "100",
         true},
        {"oelig", "\xc5\x92uvre", 31, "\x8cuvre", true},
        // one character outside the code page keeps the whole value UTF-8
        {"doubleacute", "\xc5\x91", 31, "\xc5\x91", true},
        {"mixed", "caf\xc3\xa9 \xc5\x91", 31, "caf\xc3\xa9 \xc5\x91", true},
        {"cyrillic", "\xd0\x9f\xd1\x80\xd0\xb8", 31, "\xd0\x9f\xd1\x80\xd0\xb8", true},
        {"japanese", "\xe6\x97\xa5\xe6\x9c\xac", 31, "\xe6\x97\xa5\xe6\x9c\xac", true},
        {"emoji", "\xf0\x9f\x98\x80", 31, "\xf0\x9f\x98\x80", true},
        {"invalidasarrived", "\xe9t\xe9", 31, "\xe9t\xe9", true},
        {"c1control", "\xc2\x81", 31, "\x81", true},
        // U+0080 has no form in 1252, and its UTF-8 reads as "Â€": nothing of it is stored
        {"c1withoutform", "\xc2\x80", 31, "", false},
        // at and across the capacity: stored bytes count, no character splits
        {"latinfitsasonebyte", a29 + "\xc3\xa9", 31, a29 + "\xe9", true},
        {"latinpastcapacity", a30 + "\xc3\xa9", 31, a30, false},
        {"utf8twobytesacross", a29 + "\xc5\x91", 31, a29, false},
        {"utf8twobytesfit", a28 + "\xc5\x91", 31, a28 + "\xc5\x91", true},
        {"emojiacross", a27 + "\xf0\x9f\x98\x80", 31, a27, false},
        {"emojifits", std::string(26, 'A') + "\xf0\x9f\x98\x80", 31,
         std::string(26, 'A') + "\xf0\x9f\x98\x80", true},
        {"eurocomment", a28 + "\xe2\x82\xac", 30, a28 + "\x80", true},
        {"cyrillicacross", a29 + "\xd0\x9f", 31, a29, false},
        {"year", "199\xc3\xa9", 5, "199\xe9", true},
        {"yearutf8", "199\xc5\x91", 5, "199", false},
        // code page bytes that would read back as other letters ("Â°C" in 1252 is
        // C2 B0 43, valid UTF-8 for "°C") are stored as UTF-8, which reads back
        {"accidentalutf8",
         "\xc3\x82\xc2\xb0"
         "C",
         31,
         "\xc3\x82\xc2\xb0"
         "C",
         true},
        // the cut, not the whole value, decides: the code page keeps 30 letters,
        // UTF-8 only 15
        {"codepagekeepsmore", dup("\xc3\xa9", 30) + "\xd0\x96", 31, std::string(30, '\xe9'), false},
        // a letter and the combining mark after it go or stay together
        {"markacrossedge", a29 + "e\xcc\x81", 31, a29, false},
        {"markacrosscodepage", a28 + "e\xcc\x81", 31, a28, false},
        {"markfitsasutf8", a27 + "e\xcc\x81", 31, a27 + "e\xcc\x81", true},
        // a cut ends where a user-perceived character does: Thai vowels and tone
        // marks, Hebrew points, Hangul jamo, an emoji's skin tone, a flag's letters
        {"thaimark",
         std::string(17, 'A') + "\xe0\xb9\x81\xe0\xb8\xa1\xe0\xb8\x81\xe0\xb8\x8b\xe0\xb9\x8c", 31,
         std::string(17, 'A') + "\xe0\xb9\x81\xe0\xb8\xa1\xe0\xb8\x81", false},
        {"hebrewpoint", std::string(27, 'A') + "\xd7\xa9\xd6\xb8", 31, std::string(27, 'A'), false},
        {"jamo", std::string(22, 'A') + "\xe1\x84\x92\xe1\x85\xa1\xe1\x86\xab", 31,
         std::string(22, 'A'), false},
        {"skintone", std::string(23, 'A') + "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 31,
         std::string(23, 'A'), false},
        {"skintonefits", std::string(22, 'A') + "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 31,
         std::string(22, 'A') + "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", true},
        {"flag", std::string(25, 'A') + "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", 31,
         std::string(25, 'A'), false},
        // invalid text: cut by bytes, but never inside a valid sequence
        {"invalidacross", "\xff" + a28 + "\xc5\x91", 31, "\xff" + a28, false},
        {"invalidcut", "\xff" + a30, 31, "\xff" + a29, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stored s = store(c.value, c.width);
        EXPECT_EQ(c.want, s.text);
        EXPECT_EQ(c.whole, s.whole);
    }
}

TEST(storetext, codepageclientbytesarestoredastheyarrive)
{
    // a 6.x client's bytes are already the code page: cut where capacity ends
    EXPECT_EQ(a29 + "\xc3", store(a29 + "\xc3\xa9", 31, textcodepage).text);
    EXPECT_EQ("caf\xe9", store("caf\xe9", 31, textcodepage).text);
    EXPECT_FALSE(store(a30 + "B", 31, textcodepage).whole);
    EXPECT_TRUE(store(a30, 31, textcodepage).whole);
}

TEST(showtext, codepagebytesbecomeutf8)
{
    const struct {
        const char *name;
        std::string field;
        std::string want;
    } cases[] = {
        {"ascii", "Song \x01 x", "Song \x01 x"},
        {"latin1", "Caf\xe9 Cr\xe8me", "Caf\xc3\xa9 Cr\xc3\xa8me"},
        {"cp1252only", "\x80\x8c\x9f", "\xe2\x82\xac\xc5\x92\xc5\xb8"},
        {"undefinedbyte", "\x81", "\xc2\x81"},
        {"utf8fromawriter", "\xd0\x9f\xd1\x80\xd0\xb8", "\xd0\x9f\xd1\x80\xd0\xb8"},
        {"utf8cutbyanother", "caf\xc3", "caf\xc3\x83"},
        {"longest", std::string(30, '\x80'),
         [] {
             std::string s;
             for (int i = 0; i < 30; i++)
                 s += "\xe2\x82\xac";
             return s;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.want, show(c.field));
        EXPECT_EQ(c.field, show(c.field, textcodepage));
    }
}

TEST(clienttext, whatisstoredshowsasitwassent)
{
    // the promise to a UTF-8 script: the text it sent comes back as sent when
    // it fits, and as the letters it begins with when it is cut
    for (const char *value :
         {"Mot\xc3\xb6rhead Caf\xc3\xa9", "\xe2\x82\xac\xc5\xa0\xc5\x92\xe2\x84\xa2", "\xc5\x91",
          "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "\xf0\x9f\x98\x80 x",
          "\xc2\xa0\xc3\xbf", "plain",
          // Latin letters and a run of hanzi in one word: their code page reading is the
          // mark of UTF-8 read in a code page ("A\xc3\xa6\xe2\x80\x94\xc2\xa5")
          "A\xe6\x97\xa5\xe6\x9c\xac\xe6\x97\xa5\xe6\x9c\xac"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(value, show(store(value, 31).text));
    }
    for (const std::string &value :
         {dup("\xc3\xa9", 40), dup("\xd0\x96", 20), a29 + "\xe2\x82\xac\xe2\x82\xac"}) {
        SCOPED_TRACE(value);
        stored s = store(value, 31);
        std::string shown = show(s.text);
        EXPECT_FALSE(s.whole);
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(0, value.compare(0, shown.size(), shown));
    }
}

TEST(pathof, namesthefilewithoutwritingthetext)
{
    // the text, what it names, and how, from a UTF-8 client and a code page one
    struct {
        const char *text;
        const char *name;
        pathcoding utf8client;
    } cases[] = {
        {"C:\\caf\xc3\xa9.mp3", "C:\\caf\xc3\xa9.mp3", pathutf8},
        {"C:\\plain.mp3", "C:\\plain.mp3", pathutf8},
        {"C:\\caf\xe9.mp3", "C:\\caf\xe9.mp3", pathcodepage},
        {"  \t C:\\a b.mp3 ", "C:\\a b.mp3 ", pathutf8},
        {"\"C:\\a b.mp3\"", "C:\\a b.mp3", pathutf8},
        {" \t\"C:\\a b.mp3\" \t ", "C:\\a b.mp3", pathutf8},
        {"\"C:\\caf\xc3\xa9.mp3\"", "C:\\caf\xc3\xa9.mp3", pathutf8},
        // a UTF-8 sequence that the closing quote cuts short is no UTF-8
        {"\"C:\\caf\xc3\"", "C:\\caf\xc3", pathcodepage},
        {"\"C:\\x.mp3", "\"C:\\x.mp3", pathutf8},
        {"C:\\x.mp3\"", "C:\\x.mp3\"", pathutf8},
        {"\"\"", "", pathutf8},
        {"\"", "\"", pathutf8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text, before = text;
        for (textmode mode : {textutf8, textcodepage}) {
            pathname p = pathof(text.c_str(), mode);
            size_t n = p.length == pathtozero ? strlen(p.bytes) : static_cast<size_t>(p.length);
            EXPECT_EQ(c.name, std::string(p.bytes, n));
            EXPECT_EQ(mode == textutf8 ? c.utf8client : pathcodepage, p.coding);
        }
        EXPECT_EQ(before, text);
    }
}
