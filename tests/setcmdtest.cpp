// setcmdtest.cpp - the set command: keywords, values, the pending tag, writing
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <thread>

#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "scratchfile.h"
#include "setreply.h"

namespace
{

// Copies the raw bytes of the whole pending tag, embedded zeros included, since the length comes
// from sizeof and not from a terminator. Comparing two such copies shows a change in any field,
// even one in bytes behind a field's first zero that a text comparison would pass over.
std::string pendingbytes()
{
    return std::string(reinterpret_cast<const char *>(&pendingtag), sizeof pendingtag);
}

struct numcase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits only. The text itself could not serve, being empty in one case and "--5"
    // in another.
    const char *name;
    const char *text;
    // The result wraps to 32 bits: 4294967596 is 2^32 + 300 and so gives 300. Parsing ends at the
    // first character that is no digit, after one optional minus, which is why "3/12" gives 3
    // while "+5" and " 5" give 0.
    int32_t want;
};

const numcase numcases[] = {
    {"plain", "12", 12},
    {"trailingletters", "12abc", 12},
    {"minus", "-5", -5},
    {"loneminus", "-", 0},
    {"twominus", "--5", 0},
    {"plusends", "+5", 0},
    {"hexstopsatx", "0x1F", 0},
    {"leadingspace", " 5", 0},
    {"empty", "", 0},
    {"leadingzeros", "007", 7},
    {"slash", "3/12", 3},
    {"max", "2147483647", INT32_MAX},
    {"wrapspast32bits", "4294967296", 0},
    {"wrapsto300", "4294967596", 300},
    {"minusmin", "-2147483648", INT32_MIN},
};

// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// numcase. Without it a failing case would be printed as the bytes of the struct. The quotes make
// the empty text and the leading space visible.
void PrintTo(const numcase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class getnumtest : public testing::TestWithParam<numcase>
{
};

} // namespace

TEST_P(getnumtest, parses)
{
    EXPECT_EQ(GetParam().want, getnum(GetParam().text));
}
INSTANTIATE_TEST_SUITE_P(grammar, getnumtest, testing::ValuesIn(numcases),
                         [](const testing::TestParamInfo<numcase> &i) {
                             // Replaces the default numeric suffix, so a failure names its case,
                             // as in grammar/getnumtest.parses/wrapsto300.
                             return std::string(i.param.name);
                         });

TEST(setcommand, keywordsarelowercaseprefixes)
{
    // the prefix must be there whole, in small letters; more letters may follow
    const struct {
        const char *line;
        // Compared as an address further down, so it must point into pendingtag itself and not at
        // a copy of the text.
        const char *field; // the field the line sets, or nullptr
    } cases[] = {
        {"title x", pendingtag.title},
        {"titles x", pendingtag.title},
        {"titl x", nullptr},
        {"Title x", nullptr},
        {"artis x", pendingtag.artist},
        {"artistic x", pendingtag.artist},
        {"arti x", nullptr},
        {"art x", nullptr},
        {"year x", pendingtag.year},
        {"yea x", nullptr},
        {"comment x", pendingtag.comment},
        {"comments x", pendingtag.comment},
        {"commen x", nullptr},
        {"COMMENT x", nullptr},
        {"y\xe9"
         "ar x",
         nullptr},
        {"album x", pendingtag.album},
        {"albums x", pendingtag.album},
        {"albu x", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Every case needs an empty tag to start from, as the loop below expects all fields but
        // one to be empty and an "x" left by the case before would fail it.
        freshmodule();
        std::string reply = setreply(c.line);
        // A line whose keyword is known is answered with the stored value, here "x"; a line with
        // an unknown keyword comes back whole. The reply alone thus tells which way the line was
        // taken.
        EXPECT_EQ(c.field ? "x" : c.line, reply);
        // Checks all five text fields and not just the expected one, so that a keyword that also
        // wrote to a neighbouring field is caught. With a nullptr field no address matches and all
        // five must be empty.
        for (const char *field : {pendingtag.title, pendingtag.artist, pendingtag.album,
                                  pendingtag.year, pendingtag.comment})
            EXPECT_EQ(field == c.field ? "x" : "", std::string(field));
    }
    freshmodule();
    fillpending();
    scratchfile f(audio(300));
    // The prefix rule holds for set as well: "settings" runs it and writes the file, while "se" is
    // one letter short and is echoed with its path.
    EXPECT_EQ("S:DONE", setreply(std::string("settings ") + f.path()));
    EXPECT_EQ(std::string("se ") + f.path(), setreply(std::string("se ") + f.path()));
}

TEST(setcommand, noargument)
{
    // The missing value is reported before the keyword is judged: "nospace" is no keyword at all,
    // yet it gets E:NO_ARGS and not its own text back. Blanks alone after a keyword count as no
    // value.
    for (const char *line : {"title", "title   ", "", "   ", "track", "set", "nospace", "set "})
        EXPECT_EQ("E:NO_ARGS", setreply(line)) << '"' << line << '"';
}

TEST(setcommand, unknownkeywordleavesthetextandthetag)
{
    // Gives the tag some content first, so that an unknown keyword that emptied the tag would show
    // up as well as one that added to it.
    setreply("title Kept");
    std::string before = pendingbytes();
    for (const char *line : {"Title x", " title x", "alb Disc", "hello world", "TRACK 5", "se x",
                             "ti x", "\xff\xfe x", "comm x", "loa x", "remov x", "wh x"}) {
        EXPECT_EQ(line, setreply(line));
        EXPECT_EQ(before, pendingbytes()) << line;
    }
    EXPECT_EQ(0, pendingtag.album[0]);
}

TEST(setcommand, leadingspacefindstheargumentbutnokeyword)
{
    // The keyword is matched at the very first character of the line, so two blanks in front make
    // it unknown. The reply keeps those blanks, as the whole line is returned.
    EXPECT_EQ("  title x", setreply("  title x"));
}

TEST(setcommand, textfields)
{
    const struct {
        const char *line;
        const char *reply;
        const char *field;
        // The number of bytes to fill beforehand and to compare afterwards, so that the check
        // covers the whole field and not just the text up to its first zero.
        int width;
    } cases[] = {
        {"title   a value with space ", "a value with space ", pendingtag.title, titlewidth},
        {"titles Prefixed", "Prefixed", pendingtag.title, titlewidth},
        {"artis Five", "Five", pendingtag.artist, artistwidth},
        {"artistic Longer", "Longer", pendingtag.artist, artistwidth},
        {"comment  two  spaces", "two  spaces", pendingtag.comment, commentwidth},
        {"year 19", "19", pendingtag.year, yearwidth},
        {"year 19999", "1999", pendingtag.year, yearwidth},
        {"yearly abcd", "abcd", pendingtag.year, yearwidth},
        {"title \xe9t\xe9", "\xe9t\xe9", pendingtag.title, titlewidth},
        // longer than the field: cut to its capacity, the stored text replied
        {"title 0123456789012345678901234567890123", "012345678901234567890123456789",
         pendingtag.title, titlewidth},
        {"artist 0123456789012345678901234567890123", "012345678901234567890123456789",
         pendingtag.artist, artistwidth},
        // a comment of exactly 29 is kept whole; a longer one leaves byte 125 to the track
        {"comment 01234567890123456789012345678", "01234567890123456789012345678",
         pendingtag.comment, commentwidth},
        {"comment 012345678901234567890123456789", "0123456789012345678901234567",
         pendingtag.comment, commentwidth},
        {"comment 0123456789012345678901234567890123", "0123456789012345678901234567",
         pendingtag.comment, commentwidth},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Writing through the const_cast is allowed because the pointer leads into pendingtag,
        // which is not const itself; the table merely holds it as a pointer to const.
        memset(const_cast<char *>(c.field), 'x', c.width); // stale bytes must go
        EXPECT_EQ(c.reply, setreply(c.line));
        std::string want(c.reply);
        // Pads the expected text with zeros to the full width: "19" for the year must equal "19"
        // followed by zeros up to yearwidth. Any 'x' still left from the fill above makes the
        // comparison fail.
        want.resize(c.width, '\0');
        EXPECT_EQ(want, std::string(c.field, c.width));
    }
}

TEST(setcommand, trackandgenre)
{
    const struct {
        const char *line;
        const char *reply;
        // In this and the next member -1 means that the line is about the other field and nothing
        // is checked. It cannot be mistaken for an expected value, as "track -1" and "genre -1"
        // are both stored as 255.
        int track;
        int genre;
    } cases[] = {
        {"track 7", "7", 7, -1},
        {"track 007", "7", 7, -1},
        {"track 300", "44", 44, -1},
        {"track -1", "255", 255, -1},
        {"track 200", "200", 200, -1},
        {"track 3/12", "3", 3, -1},
        {"track seven", "0", 0, -1},
        {"track 256", "0", 0, -1},
        {"tracks 9", "9", 9, -1},
        // a number: its low eight bits are stored, and the reply names them
        {"genre 17", "Rock", -1, 17},
        {"genre 148", "Unknown", -1, 148},
        {"genre 0", "Blues", -1, 0},
        {"genre 300", "Space", -1, 44},
        {"genre 264", "Jazz", -1, 8},
        {"genre 256", "Blues", -1, 0},
        {"genre 149", "Art Rock", -1, 149},
        {"genre 191", "Psybient", -1, 191},
        {"genre 192", "Unknown", -1, 192},
        {"genre -1", "Unknown", -1, 255},
        {"genre 140", "Contemporary Christian", -1, 140},
        {"genre 4294967313", "Rock", -1, 17},
        {"genre 8 Jazz", "Jazz", -1, 8},
        // the code form of an ID3v2 frame
        {"genre (8)", "Jazz", -1, 8},
        {"genre (17)Rock", "Rock", -1, 17},
        // a name, whole, in any case
        {"genre Jazz", "Jazz", -1, 8},
        {"genre jAZZ", "Jazz", -1, 8},
        {"genre Rock & Roll", "Rock & Roll", -1, 78},
        {"genre psychadelic", "Psychadelic", -1, 67},
        {"genre Unknown", "Unknown", -1, 255},
        {"genre unknown  ", "Unknown", -1, 255},
        {"genre Art Rock", "Art Rock", -1, 149},
        {"genre  jazz  ", "Jazz", -1, 8},
        // other players' spellings; the reply is tavisk's own name
        {"genre Psychedelic", "Psychadelic", -1, 67},
        {"genre Thrash Metal", "Trash Metal", -1, 144},
        {"genre Blues", "Blues", -1, 0},
        // any other text is a genre of its own: the frame takes it whole,
        // the block holds no genre
        {"genre Jaz", "Jaz", -1, 255},
        {"genre Abstract", "Abstract", -1, 255},
        {"genre Rock8", "Rock8", -1, 255},
        {"genre -", "-", -1, 255},
        {"genre (x)", "(x)", -1, 255},
        {"genre Synthwave", "Synthwave", -1, 255},
        {"genre Synth\x01wave", "Synth wave", -1, 255},
        {"genre Synthwave and the long names of the genres of the eighties revival",
         "Synthwave and the long names of the genres of the eighties reviv", -1, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Numbers are reduced to eight bits before the reply is made: "track 300" is 256 + 44 and
        // answers 44, and "genre 4294967313" is 2^32 + 17 and answers Rock. A genre text of its
        // own is replied up to 64 bytes, which is why the longest case ends in "reviv".
        EXPECT_EQ(c.reply, setreply(c.line));
        if (c.track >= 0) {
            EXPECT_EQ(c.track, pendingtag.track);
        }
        if (c.genre >= 0) {
            EXPECT_EQ(c.genre, pendingtag.genre);
        }
    }
}

TEST(setcommand, setneedsallsixfieldsgiven)
{
    scratchfile f(audio(500));
    std::string set = std::string("set ") + f.path();
    freshmodule();
    EXPECT_EQ("E:ITEMS_NOT_SET", setreply(set));
    // The list names the six fields that set insists on. Album is not among them, so a set without
    // one goes through.
    EXPECT_EQ("notgiven: not given yet: title, artist, year, comment, track, genre",
              setreply("why"));
    fillpending();
    // a track of 0 leaves the track not given, and so does a genre of code 0
    const struct {
        const char *unset;
        const char *restore;
        const char *why;
    } fields[] = {{"track 0", "track 5", "notgiven: not given yet: track"},
                  {"track 256", "track 5", "notgiven: not given yet: track"},
                  // code 0 names Blues and sets no genre; the name is a genre for save
                  // alone, as the block's byte 0 is what a tag without one holds
                  {"genre 0", "genre 17", "notgiven: not given yet: genre"},
                  {"genre 256", "genre 17", "notgiven: not given yet: genre"},
                  {"genre (0)", "genre 17", "notgiven: not given yet: genre"},
                  {"genre Blues", "genre 17", "notgiven: not given yet: genre"}};
    for (const auto &field : fields) {
        SCOPED_TRACE(field.unset);
        // Takes back a single field while the other five stay given, so the reason asked for below
        // has to name that field and no other.
        setreply(field.unset);
        EXPECT_EQ("E:ITEMS_NOT_SET", setreply(set));
        EXPECT_EQ(field.why, setreply("why"));
        // Puts the field back before the next round; otherwise the reasons would pile up and the
        // one-field texts in the table would no longer match.
        setreply(field.restore);
    }
    EXPECT_EQ(audio(500), f.bytes()); // no file was touched
    // given is what a command said, not what the first byte holds: NULL gives an
    // empty field, and an empty title with it
    for (const char *line :
         {"title NULL", "artist NULL", "year NULL", "comment NULL", "track NULL", "genre NULL"})
        setreply(line);
    // The same command that was refused above now succeeds although every field is empty, because
    // each NULL has marked its field as given.
    EXPECT_EQ("S:DONE", setreply(set));
    taginfo empty = makerecord("", "", "", "", "", 0, nogenre);
    // The file had no block, so the 128 bytes are appended and it grows from 500 to 628 bytes. The
    // genre in them is nogenre and not 0, as "genre NULL" stores it that way.
    EXPECT_EQ(audio(500) + blockof(empty), f.bytes());
}

TEST(setcommand, aloadedgenreofcodezerowritesback)
{
    // a block's genre 0 that load took is the file's own: set writes it back as it was
    freshmodule();
    scratchfile f(audio(300) + block("Old", "Band", "", "2001", "Fine", 5, 0));
    std::string before = f.bytes();
    setreply(std::string("load ") + f.path());
    // Succeeds where the command "genre 0" would have led to E:ITEMS_NOT_SET: what load takes over
    // counts as given whatever its value.
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + f.path()));
    EXPECT_EQ(before, f.bytes());
}

TEST(setcommand, nullemptieseveryfield)
{
    freshmodule();
    fillpending();
    // fillpending gives no album, so one is set here to make sure that "album NULL" has something
    // to empty.
    setreply("album Disc");
    // what a read shows for each empty field, so that a read reply sent back field
    // by field writes the same tag
    const struct {
        const char *line;
        const char *reply;
    } cases[] = {{"title NULL", "NULL"},    {"artist NULL", "NULL"},      {"album NULL", "NULL"},
                 {"year NULL", "NULL"},     {"comment NULL", "NULL"},     {"track NULL", "NULL"},
                 {"genre NULL", "Unknown"}, {"albumartist NULL", "NULL"}, {"disc NULL", "NULL"}};
    for (const auto &c : cases)
        EXPECT_EQ(c.reply, setreply(c.line)) << c.line;
    taginfo empty = makerecord("", "", "", "", "", 0, nogenre);
    // Compares the complete record and not field by field, so leftovers of the earlier texts
    // behind a field's first zero would be found too.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&empty), sizeof empty), pendingbytes());
    // Emptying a field is not the same as withdrawing it: after NULL each one still counts as
    // given, album included.
    EXPECT_EQ(givenall, pendinggiven);
    // only NULL in capitals: anything else is text
    for (const char *line : {"title null", "title NULLs", "title  NULL "})
        EXPECT_NE("NULL", setreply(line)) << line;
}

TEST(setcommand, separatorrepliedasaspace)
{
    // the reply is what a read shows: a byte 0x01 would be a separator there
    freshmodule();
    // The literal is split because b is a hex digit: written in one piece, the escape would
    // swallow it and give a single character.
    EXPECT_EQ("a b", setreply("title a\x01"
                              "b"));
    // Only the reply is changed. The tag keeps the byte 0x01 as it was sent, so the file would
    // receive it unaltered.
    EXPECT_EQ('\x01', pendingtag.title[1]);
    EXPECT_EQ(" x", setreply("album \x01x", textutf8));
}

TEST(setcommand, albumgivenorkept)
{
    freshmodule();
    fillpending();
    // The old block holds an album that no command has given, which lets the checks below tell an
    // album kept from the file from one written out of the pending tag.
    scratchfile kept(audio(300) + block("Old", "", "Old Album"), "kept.mp3");
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + kept.path()));
    // Everything but the album comes from the pending tag. An album not given is taken from the
    // file's own block, so "Old Album" survives although title and artist are replaced.
    EXPECT_EQ(blockof(makerecord("Song", "Band", "Old Album", "2001", "Fine", 5, 17)),
              kept.bytes().substr(300));
    EXPECT_EQ("Kind of Blue", setreply("album Kind of Blue"));
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + kept.path()));
    EXPECT_EQ(blockof(makerecord("Song", "Band", "Kind of Blue", "2001", "Fine", 5, 17)),
              kept.bytes().substr(300));
    // An album given as NULL differs from one never given: it empties the file's album instead of
    // keeping it.
    EXPECT_EQ("NULL", setreply("album NULL"));
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + kept.path()));
    EXPECT_EQ(blockof(makerecord("Song", "Band", "", "2001", "Fine", 5, 17)),
              kept.bytes().substr(300));
    EXPECT_EQ(std::string(30, 'A'), setreply("album " + std::string(31, 'A')));
}

TEST(setcommand, clearforgetsthependingtagsothatnoeditleaksintothenext)
{
    // an album given for one file, and every field kept by a load, would go into
    // the next file's tag; after clear nothing of them is left
    freshmodule();
    fillpending();
    EXPECT_EQ("Sketches of Spain", setreply("album Sketches of Spain"));
    scratchfile loaded(audio(300) + block("Old", "Band", "Its Album"), "loaded.mp3");
    setreply(std::string("load ") + loaded.path());
    // Unlike the field keywords, clear works without a value and is not answered with E:NO_ARGS.
    EXPECT_EQ("S:DONE", setreply("clear"));
    // Checks every part of the state separately: the given marks, the marks for what a load kept,
    // the record's bytes and the lengths of the full texts. One left behind would carry an old
    // value into the next file.
    EXPECT_EQ(0u, pendinggiven);
    EXPECT_EQ(0u, pendingkept);
    EXPECT_EQ(std::string(sizeof pendingtag, '\0'),
              std::string(reinterpret_cast<const char *>(&pendingtag), sizeof pendingtag));
    for (const fulltext &f : modulepending.full)
        EXPECT_EQ(0, f.length);
    // After the load this set would have succeeded; it is refused because clear also takes back
    // what load had marked as given.
    EXPECT_EQ("E:ITEMS_NOT_SET", setreply(std::string("set ") + loaded.path()));
    // the fields given after it make a tag of their own, with the file's album
    fillpending();
    scratchfile next(audio(300) + block("Next", "Other", "Next Album"), "next.mp3");
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + next.path()));
    // The album must be the one of next.mp3. "Sketches of Spain" here would mean that the given
    // mark outlived clear, and "Its Album" that the loaded block did.
    EXPECT_EQ(blockof(makerecord("Song", "Band", "Next Album", "2001", "Fine", 5, 17)),
              next.bytes().substr(300));
    // no value is needed, and a longer word is the same keyword
    EXPECT_EQ("S:DONE", setreply("clears everything"));
    EXPECT_EQ("S:DONE", setreply("clear"));
}

TEST(setcommand, loadthensetwritesthesamebytes)
{
    // blocks no field command could make: an ID3v1.0 comment of 30 characters,
    // blank padding, bytes past a field's zero, bytes that are no text, genre 0 and 148
    std::string v10 = block("Title", "Artist", "Album", "1999");
    // The comment starts at byte 97, after 3 bytes of marker, three fields of 30 and 4 of year.
    // Thirty characters fill it to byte 126 and so cover the two bytes that ID3v1.1 uses for a
    // zero and the track.
    v10.replace(97, 30, "A comment of thirty characters");
    std::string junk = block("T", "\x81\x8d\x8f\x90\x9d", "",
                             "19\xff"
                             "9",
                             "c", 3, 148);
    // The title "T" is at byte 3 and its zero at byte 4, so the ten bytes from 5 on lie behind the
    // end of the text. They are invisible to a reader but have to survive load and set.
    junk.replace(5, 10, "junk after");
    const std::string blocks[] = {
        v10,
        block("Padded", "With blanks", "Album", "2000", "Comment", 7, 0, ' '),
        junk,
        block("", "", "", "", "", 0, 0),
        block("Lower", "", "", "", "", 1, 255),
    };
    for (const std::string &b : blocks) {
        SCOPED_TRACE(b);
        freshmodule();
        scratchfile f(audio(200) + b);
        std::string load = setreply(std::string("load ") + f.path());
        // readcommand takes the path from this buffer and writes its reply over it, so the buffer
        // has to have room for the whole reply and not just for the path.
        char want[900];
        strcpy(want, f.path());
        readcommand(want, textcodepage);
        // load answers with the same text as a read of that file, so a script can show the fields
        // without a second call.
        EXPECT_EQ(want, load);
        EXPECT_EQ(givenall, pendinggiven);
        EXPECT_EQ("S:DONE", setreply(std::string("set ") + f.path()));
        EXPECT_EQ(audio(200) + b, f.bytes());
        // and a field changed after it is stored by the usual rules, alone
        EXPECT_EQ("New", setreply("title New"));
        EXPECT_EQ("S:DONE", setreply(std::string("set ") + f.path()));
        std::string changed = b;
        // Only the 30 title bytes from byte 3 on may differ, and they are padded with zeros even
        // in the block padded with blanks. All other fields keep their original bytes, since a
        // load followed by one edit must not tidy up the rest.
        changed.replace(3, 30, std::string("New") + std::string(27, '\0'));
        EXPECT_EQ(audio(200) + changed, f.bytes());
    }
}

TEST(setcommand, loadofafilewithouttag)
{
    freshmodule();
    fillpending();
    std::string before = pendingbytes();
    scratchfile f(audio(300));
    EXPECT_EQ("E:NO_TAG", setreply(std::string("load ") + f.path()));
    EXPECT_EQ("notag: the file has no ID3v1 or ID3v2 tag", setreply("why"));
    // A missing file gets the same reply as a file without a tag; only the answer to why tells the
    // two apart.
    EXPECT_EQ("E:NO_TAG", setreply(std::string("load ") + f.path() + ".missing"));
    EXPECT_EQ("missing: the file does not exist", setreply("why"));
    EXPECT_EQ(before, pendingbytes());
    // A failed load must leave the marks alone as well as the bytes: they still say that the
    // fields set needs were given, and not givenall as after a load that worked.
    EXPECT_EQ(givenforset, pendinggiven);
}

TEST(setcommand, removetakestheblockoff)
{
    freshmodule();
    // These are 131 bytes, so the last 128 begin at offset 3, right at the "TAG" inside
    // "APETAGEX". A check of the three marker bytes alone would take this for a block and cut off
    // part of an APE tag.
    std::string ape = std::string("APETAGEX") + std::string(123, 'a');
    const struct {
        std::string before;
        const char *reply;
        std::string after;
        const char *why;
    } cases[] = {
        {audio(400) + block("Old"), "S:DONE", audio(400), nullptr},
        {audio(400) + block("One") + block("Two"), "S:DONE", audio(400) + block("One"), nullptr},
        {block("Only"), "S:DONE", "", nullptr},
        {audio(400), "E:NO_TAG", audio(400), "noblock: the file has no ID3v1 tag"},
        {audio(50), "E:NO_TAG", audio(50), "noblock: the file has no ID3v1 tag"},
        {audio(400) + ape, "E:NO_TAG", audio(400) + ape, "noblock: the file has no ID3v1 tag"},
    };
    for (const auto &c : cases) {
        scratchfile f(c.before);
        EXPECT_EQ(c.reply, setreply(std::string("remove ") + f.path()));
        // Of two blocks in a row only the last is taken off, and a file that was nothing but a
        // block ends up with no bytes. Where the reply is E:NO_TAG the file has to be unchanged.
        EXPECT_EQ(c.after, f.bytes());
        if (c.why) {
            EXPECT_EQ(c.why, setreply("why"));
        }
    }
    // A path that cannot be worked on gives E:FAILURE, as opposed to E:NO_TAG for a readable file
    // without a block.
    EXPECT_EQ("E:FAILURE", setreply("remove /no/such/file.mp3"));
    EXPECT_EQ("missing: the file does not exist", setreply("why"));
    EXPECT_EQ("E:FAILURE", setreply(std::string("removes ") + testing::TempDir()));
    EXPECT_EQ("folder: the path is a folder", setreply("why"));
    EXPECT_EQ("E:FAILURE", setreply("remove /dev/null"));
    EXPECT_EQ("device: the path is a device", setreply("why"));
    // No remove in this test, successful or not, may mark a field of the pending tag as given.
    EXPECT_EQ(0, pendinggiven);
}

TEST(setcommand, whysaysthelastfailure)
{
    // each thread its own: a failure on one never answers another's why
    freshmodule();
    std::string first, second;
    std::thread a([&] {
        setreply("title");
        first = setreply("why");
    });
    // The first thread has to be finished before the second one starts: its failure has then
    // surely happened, and an error state shared between threads would show in the second one's
    // answer.
    a.join();
    std::thread b([&] { second = setreply("why"); });
    b.join();
    EXPECT_EQ("noargs: no value after the keyword", first);
    EXPECT_EQ("none: no error", second);
    // a failure is told until a call succeeds: then there is none to tell
    setreply("year");
    // Asking does not use up the answer: the next line gets the same text again. The longer word
    // is accepted by the same prefix rule as for the other keywords.
    EXPECT_EQ("noargs: no value after the keyword", setreply("whys anything"));
    EXPECT_EQ("noargs: no value after the keyword", setreply("why"));
    setreply("title x");
    EXPECT_EQ("none: no error", setreply("why"));
}

TEST(setcommand, writesthependingtagtomanyfiles)
{
    freshmodule();
    fillpending();
    std::string before = pendingbytes();
    // The blank in the name shows that everything after the keyword is taken as one path, without
    // quotes being needed.
    scratchfile a(audio(1000), "first file.mp3");
    scratchfile b(audio(2000) + block("Old"), "second.mp3");
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + a.path()));
    // Quotes around the path and extra blanks before it are accepted as well; they must not become
    // part of the file name.
    EXPECT_EQ("S:DONE", setreply(std::string("settle   \"") + b.path() + "\""));
    taginfo want = makerecord("Song", "Band", "", "2001", "Fine", 5, 17);
    EXPECT_EQ(audio(1000) + blockof(want), a.bytes());
    // The old block is replaced and not followed by a second one, so the file stays at 2000 + 128
    // bytes.
    EXPECT_EQ(audio(2000) + blockof(want), b.bytes());
    EXPECT_EQ(before, pendingbytes());
}

TEST(setcommand, shortertitlereplacesalongerone)
{
    freshmodule();
    fillpending();
    setreply("title Twelve chars");
    setreply("title Short");
    scratchfile f(audio(300));
    ASSERT_EQ("S:DONE", setreply(std::string("set ") + f.path()));
    // The title begins at 303, after 300 bytes of audio and the 3 of the marker. Without the
    // padding, "Short" and its zero would leave " chars" of the longer title in the file.
    EXPECT_EQ(std::string("Short") + std::string(25, '\0'), f.bytes().substr(303, 30));
}

TEST(setcommand, failedwritekeepsthetag)
{
    freshmodule();
    fillpending();
    std::string before = pendingbytes();
    std::string missing = testing::TempDir() + "absent.mp3";
    EXPECT_EQ("E:FAILURE", setreply("set " + missing));
    // set works on existing files only: the failed call must not have created one.
    EXPECT_NE(0, access(missing.c_str(), F_OK));
    EXPECT_EQ(before, pendingbytes());

    scratchfile ro(audio(400));
    ro.setreadonly();
    // The comparison is made inside the child because only its exit status comes back: 1 for the
    // expected reply, 0 for another one. The child has to be unprivileged, since root could write
    // to the read-only file anyway.
    int got =
        inchild([&] { return setreply(std::string("set ") + ro.path()) == "E:FAILURE"; }, true);
    EXPECT_EQ(1, got);
    EXPECT_EQ(audio(400), ro.bytes());

    scratchfile ok(audio(400));
    // Nothing is given again here, so this succeeds only if both failures left the pending tag
    // ready for use.
    EXPECT_EQ("S:DONE", setreply(std::string("set ") + ok.path()));
}

TEST(setcommand, valuethatlookslikeacommandisonlystored)
{
    freshmodule();
    fillpending();
    scratchfile f(audio(300));
    // The keyword is looked for at the start of the line only. If the value were run as a command,
    // the file would get a block, which the check of its bytes at the end would catch.
    EXPECT_EQ(std::string("set ") + f.path(), setreply(std::string("title set ") + f.path()));
    EXPECT_EQ("track 9", setreply("comment track 9"));
    EXPECT_EQ(5, pendingtag.track);
    EXPECT_EQ(audio(300), f.bytes());
}

TEST(setcommand, utf8clientisstoredinthecodepageandrepliedasitsent)
{
    freshmodule();
    fillpending();
    const struct {
        const char *line;
        const char *reply;
        const char *field;
        // The bytes expected in the tag: two-byte characters shrink to one, so "199\xc3\xa9" fits
        // the year as four bytes. The Cyrillic artist has no form in the code page and is stored
        // as the UTF-8 that was sent.
        const char *stored;
    } cases[] = {
        {"title Mot\xc3\xb6rhead Caf\xc3\xa9", "Mot\xc3\xb6rhead Caf\xc3\xa9", pendingtag.title,
         "Mot\xf6rhead Caf\xe9"},
        {"artist \xd0\x9f\xd1\x80\xd0\xb8", "\xd0\x9f\xd1\x80\xd0\xb8", pendingtag.artist,
         "\xd0\x9f\xd1\x80\xd0\xb8"},
        {"year 199\xc3\xa9", "199\xc3\xa9", pendingtag.year, "199\xe9"},
        {"comment \xe2\x82\xac", "\xe2\x82\xac", pendingtag.comment, "\x80"},
        {"genre jazz", "Jazz", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.reply, setreply(c.line, textutf8));
        if (c.field) {
            // Checked in addition to the reply, because the reply is UTF-8 again and would look
            // right even if the text had been stored without conversion.
            EXPECT_STREQ(c.stored, c.field);
        }
    }
    // what was stored reads back as the script sent it
    scratchfile f(audio(400));
    ASSERT_EQ("S:DONE", setreply(std::string("set ") + f.path(), textutf8));
    char data[900];
    strcpy(data, f.path());
    readcommand(data, textutf8);
    // The fields come in the order title, artist, album, genre, track, year, comment, with 0x01
    // between them. The album was never given and reads as NULL. The literal is broken after some
    // separators because a digit there would be read as part of the escape.
    EXPECT_EQ("Mot\xc3\xb6rhead Caf\xc3\xa9\x01\xd0\x9f\xd1\x80\xd0\xb8\x01NULL\x01Jazz\x01"
              "5\x01"
              "199\xc3\xa9\x01\xe2\x82\xac",
              std::string(data));
}
