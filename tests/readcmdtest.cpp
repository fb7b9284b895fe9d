// readcmdtest.cpp - the read command's reply line
#include <gtest/gtest.h>
#include <string.h>

#include "commands/readcmd.h"
#include "scratchfile.h"

namespace
{

// The reply for a file holding bytes, from a buffer the size of the
// smallest one the client gives.
std::string readreply(const std::string &bytes)
{
    scratchfile f(bytes);
    char data[900];
    strcpy(data, f.path());
    readcommand(data, textcodepage);
    return data;
}

std::string join(std::initializer_list<const char *> fields)
{
    std::string out;
    for (const char *field : fields)
        out += (out.empty() ? "" : "\x01") + std::string(field);
    return out;
}

struct replycase {
    const char *name;
    std::string block;
    std::string want;
};

} // namespace

TEST(readcommand, replyline)
{
    std::string t30(30, 'T'), a30(30, 'A'), b30(30, 'B'), c29(29, 'C');
    std::string v10 = block("V", "", "", "", "");
    memcpy(&v10[97], "abcdefghijklmnopqrstuvwxyz0123", 30);
    std::string laterbytes = block("", "", "", "", "");
    memcpy(&laterbytes[4], "hidden", 6);
    const replycase cases[] = {
        {"allempty", block(""), join({"NULL", "NULL", "NULL", "Unknown", "NULL", "NULL", "NULL"})},
        {"full", block("Song", "Band", "Disc", "1999", "Fine", 7, 17),
         join({"Song", "Band", "Disc", "Rock", "7", "1999", "Fine"})},
        {"genre148", block("a", "", "", "", "", 0, 148),
         join({"a", "NULL", "NULL", "Unknown", "NULL", "NULL", "NULL"})},
        {"genre128", block("a", "", "", "", "", 0, 128),
         join({"a", "NULL", "NULL", "Club-House", "NULL", "NULL", "NULL"})},
        {"genre149", block("a", "", "", "", "", 0, 149),
         join({"a", "NULL", "NULL", "Art Rock", "NULL", "NULL", "NULL"})},
        {"genre192", block("a", "", "", "", "", 0, 192),
         join({"a", "NULL", "NULL", "Unknown", "NULL", "NULL", "NULL"})},
        {"genre255", block("a", "", "", "", "", 0, 255),
         join({"a", "NULL", "NULL", "Unknown", "NULL", "NULL", "NULL"})},
        {"genre1", block("a", "", "", "", "", 0, 1),
         join({"a", "NULL", "NULL", "Classic Rock", "NULL", "NULL", "NULL"})},
        {"track1", block("a", "", "", "", "", 1, 2),
         join({"a", "NULL", "NULL", "Country", "1", "NULL", "NULL"})},
        {"track200", block("a", "", "", "", "", 200, 2),
         join({"a", "NULL", "NULL", "Country", "200", "NULL", "NULL"})},
        {"track255", block("a", "", "", "", "", 255, 2),
         join({"a", "NULL", "NULL", "Country", "255", "NULL", "NULL"})},
        {"blanksstay", block("Song", "", "", "", "", 0, 0, ' '),
         join({("Song" + std::string(26, ' ')).c_str(), std::string(30, ' ').c_str(),
               std::string(30, ' ').c_str(), "Unknown", "NULL", "    ",
               std::string(29, ' ').c_str()})},
        {"firstbytezeroisnull", laterbytes,
         join({"NULL", "NULL", "NULL", "Unknown", "NULL", "NULL", "NULL"})},
        // a reply always has seven fields: a stored separator shows as a space, and
        // the other control bytes stay
        {"separatorinsideafield",
         block("a\x01"
               "b",
               "\x01", "\x01\x01", "1\x01", "\x02\x01\x1f"),
         join({"a b", " ", "  ", "Unknown", "NULL", "1 ", "\x02 \x1f"})},
        {"titlelikeanerror", block("E:NO_TAG"),
         join({"E:NO_TAG", "NULL", "NULL", "Unknown", "NULL", "NULL", "NULL"})},
        {"id3v10comment", v10,
         join({"V", "NULL", "NULL", "Unknown", "51", "NULL", "abcdefghijklmnopqrstuvwxyz012"})},
        {"longest", block(t30.c_str(), a30.c_str(), b30.c_str(), "2001", c29.c_str(), 0, 140),
         join({t30.c_str(), a30.c_str(), b30.c_str(), "Contemporary Christian", "NULL", "2001",
               c29.c_str()})},
    };
    std::string reply;
    for (const replycase &c : cases) {
        SCOPED_TRACE(c.name);
        reply = readreply(audio(2000) + c.block);
        EXPECT_EQ(c.want, reply);
    }
    EXPECT_EQ(size_t(readreplymax(textcodepage)), reply.size()); // the longest reply there is
}

TEST(readcommand, notagreplies)
{
    const char *const notag = "E:NO_TAG";
    EXPECT_EQ(notag, readreply(audio(100)));
    EXPECT_EQ(notag, readreply(audio(5000)));
    EXPECT_EQ(notag, readreply(""));
    char data[900] = "";
    readcommand(data, textcodepage);
    EXPECT_STREQ(notag, data);
    strcpy(data, "/no/such/file.mp3");
    readcommand(data, textcodepage);
    EXPECT_STREQ(notag, data);
}

TEST(readcommand, pathistakenwhole)
{
    // blanks in and at the end of a path are part of it; only the spaces
    // before it and the double quotes around it are not (a Windows name
    // holds no quote: Explorer's "Copy as path" puts them there)
    scratchfile f(audio(300) + block("Spaced"), "a b.mp3 ");
    for (const std::string &line :
         {std::string(f.path()), "   " + std::string(f.path()), "\"" + std::string(f.path()) + "\"",
          "  \"" + std::string(f.path()) + "\""}) {
        SCOPED_TRACE(line);
        char data[900];
        strcpy(data, line.c_str());
        readcommand(data, textutf8);
        EXPECT_EQ(0, strncmp(data, "Spaced\x01", 7));
    }
    // one quote alone is no pair, and a quote inside is part of the name
    for (const std::string &line :
         {"\"" + std::string(f.path()), std::string(f.path()) + "\"", std::string("\"\"")}) {
        SCOPED_TRACE(line);
        char data[900];
        strcpy(data, line.c_str());
        readcommand(data, textutf8);
        EXPECT_STREQ("E:NO_TAG", data);
    }
    char data[900];
    strcpy(data, f.path());
    readcommand(data, textcodepage);
    EXPECT_EQ(0, strncmp(data, "Spaced\x01", 7));
    std::string trimmed = f.path();
    trimmed.pop_back();
    strcpy(data, trimmed.c_str());
    readcommand(data, textcodepage);
    EXPECT_STREQ("E:NO_TAG", data);
}

TEST(readcommand, utf8clientgetseveryfieldasutf8)
{
    scratchfile f(audio(900) + block("Caf\xe9 Cr\xe8me", "\xd0\x9f\x01\xd1\x80\xd0\xb8",
                                     "\x80\x01\x80", "199\xe9", "plain", 3, 8));
    char data[900];
    strcpy(data, f.path());
    readcommand(data, textutf8);
    // code page bytes converted; UTF-8 from another writer passed on as it
    // is; a separator shows as a space in either
    EXPECT_EQ(join({"Caf\xc3\xa9 Cr\xc3\xa8me", "\xd0\x9f \xd1\x80\xd0\xb8",
                    "\xe2\x82\xac \xe2\x82\xac", "Jazz", "3", "199\xc3\xa9", "plain"}),
              std::string(data));

    // the longest reply: every byte of every text field a three-byte letter
    std::string t30(30, '\x80'), c29(29, '\x80');
    scratchfile longest(
        block(t30.c_str(), t30.c_str(), t30.c_str(), "\x80\x80\x80\x80", c29.c_str(), 0, 140));
    strcpy(data, longest.path());
    readcommand(data, textutf8);
    EXPECT_EQ(size_t(readreplymax(textutf8)), strlen(data));
}
