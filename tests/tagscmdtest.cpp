// tagscmdtest.cpp - the ID3v2 reader and the tags command over tags made byte by byte
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "commands/setcmd.h"
#include "commands/tagscmd.h"
#include "id3v2/reader.h"
#include "scratchfile.h"
#include "v2bytes.h"

namespace
{

// The whole reply: ten fields, the last two past the tags found.
std::string wholereply(const std::string &file, textmode mode = textutf8)
{
    scratchfile f(file);
    // The same buffer is input and output: the path goes in, and the command writes its reply over
    // it. strcpy checks no length, so the path and its closing zero must fit in the 900 bytes.
    char data[900];
    strcpy(data, f.path());
    tagscommand(data, mode);
    return data;
}

// The reply's first eight fields, which a script of every release reads.
std::string tagsreply(const std::string &file, textmode mode = textutf8)
{
    std::string r = wholereply(file, mode);
    size_t at = 0;
    // Walks to the eighth separator, the one that ends the tags field. The first search starts at
    // 0, and each later one starts a byte past the last hit, since it would otherwise find the
    // same separator again and never move on.
    for (int i = 0; i < 8 && at != std::string::npos; i++)
        at = r.find('\1', at + (i > 0));
    // An error such as E:NO_TAG holds no separators, so the search ends at npos and the reply is
    // returned whole, ready to be compared as it is.
    return at == std::string::npos ? r : r.substr(0, at);
}

// Builds the expected reply: eight fields with seven separators and none at the end, as tagsreply
// cuts it. The order differs from that of block(), which takes year and comment before track and
// genre. A field without a value is passed as the text "NULL", not as an empty string or a null
// pointer, which std::string cannot be built from.
std::string fields(const char *title, const char *artist, const char *album, const char *genre,
                   const char *track, const char *year, const char *comment, const char *tags)
{
    return std::string(title) + '\1' + artist + '\1' + album + '\1' + genre + '\1' + track + '\1' +
           year + '\1' + comment + '\1' + tags;
}

// Audio with no tag at either end. Alone it must give E:NO_TAG, so whatever a test shows comes
// from the tag or block it puts around this.
const std::string song = audio(3000);

// A v2.3 frame for each of the seven shown fields, with traps among them: one text in UTF-16, a
// genre given as both number and name, a track with a total, and a described comment (iTunNORM)
// ahead of the real one. The reader must pass over the described comment, or its hex digits would
// be shown instead of "Modal, and slow".
std::string v3all()
{
    return frame(3, "TIT2", latin("Blue in Green")) + frame(3, "TPE1", utf16("Miles Davis")) +
           frame(3, "TALB", latin("Kind of Blue")) + frame(3, "TCON", latin("(8)Jazz")) +
           frame(3, "TRCK", latin("3/12")) + frame(3, "TYER", latin("1959")) +
           frame(3, "COMM", comment("iTunNORM", " 0000021A 000002C4")) +
           frame(3, "COMM", comment("", "Modal, and slow"));
}

} // namespace

// Compares whole eight-field replies, so a value that lands in the wrong field fails as surely as
// one that is lost. The last field names the tags found, even when none of their frames is shown.
TEST(tagscommand, framesofeachversion)
{
    // What v3all must give: "(8)Jazz" is shown once as Jazz, and "3/12" loses its total.
    const std::string all = fields("Blue in Green", "Miles Davis", "Kind of Blue", "Jazz", "3",
                                   "1959", "Modal, and slow", "ID3v2.3");
    // Strings with zeros inside need their length spelled out, because std::string would stop at
    // the first zero: "Blue\0in Green" is 4 + 1 + 8 = 13 bytes. The title's two values are joined
    // with " / ", but the genre "8\0Rock" shows only its first value, Jazz. TPE1 starts with
    // encoding byte 2, big-endian UTF-16 with no byte order mark.
    const std::string v4 = frame(4, "TIT2", utf8(std::string("Blue\0in Green", 13))) +
                           frame(4, "TPE1", std::string("\2\0M\0i\0l\0e\0s", 11)) +
                           frame(4, "TCON", latin(std::string("8\0Rock", 6))) +
                           frame(4, "TRCK", latin("03")) + frame(4, "TDRC", latin("1959-08-17")) +
                           frame(4, "COMM", comment("", "Modal"));
    // Version 2.2 has three-letter frame IDs. Album, track and year are left out so that the reply
    // must hold NULL for them.
    const std::string v2 = frame(2, "TT2", latin("Title")) + frame(2, "TP1", latin("Artist")) +
                           frame(2, "TCO", latin("(17)")) + frame(2, "COM", comment("", "Two"));
    const struct {
        const char *name;
        std::string file;
        std::string reply;
    } cases[] = {
        {"v2.3", tag(3, v3all()) + song, all},
        {"v2.4, values joined", tag(4, v4) + song,
         fields("Blue / in Green", "Miles", "NULL", "Jazz", "3", "1959", "Modal", "ID3v2.4")},
        {"v2.2", tag(2, v2) + song,
         fields("Title", "Artist", "NULL", "Rock", "NULL", "NULL", "Two", "ID3v2.2")},
        {"ID3v1 only", song + block("One", "Band", "", "2001", "c", 5, 17),
         fields("One", "Band", "NULL", "Rock", "5", "2001", "c", "ID3v1")},
        {"both: the ID3v2 frame wins, the block fills the rest",
         tag(3, frame(3, "TIT2", latin("Two"))) + song + block("One", "Band", "Disc", "", "", 5),
         fields("Two", "Band", "Disc", "Blues", "5", "NULL", "NULL", "ID3v2.3+ID3v1")},
        // the block's genre 0 as players show it; 255 is no genre
        {"a block's genre 0", song + block("One", "", "", "", "", 0, 0),
         fields("One", "NULL", "NULL", "Blues", "NULL", "NULL", "NULL", "ID3v1")},
        {"a block's genre 255", song + block("One", "", "", "", "", 0, 255),
         fields("One", "NULL", "NULL", "Unknown", "NULL", "NULL", "NULL", "ID3v1")},
        {"a tag with no shown frame", tag(4, frame(4, "TXXX", latin("x"))) + song,
         fields("NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "ID3v2.4")},
        {"neither", song, "E:NO_TAG"},
        {"empty file", "", "E:NO_TAG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply, tagsreply(c.file));
    }
}

// Only the title is checked here, because it shows whether the reader found its way through the
// structure. The damaged rows put a good title before the damage: what was read up to that point
// must still be shown. The compressed and encrypted rows put a second title after the first, so
// the reader must step over exactly one frame to reach it.
TEST(tagscommand, structuresfromthewild)
{
    const std::string title = frame(3, "TIT2", latin("Found"));
    const std::string title4 = frame(4, "TIT2", latin("Found"));
    // The picture is larger than any text frame, so the title after it is found only if the
    // frame's full size is stepped over.
    std::string picture(300 * 1024, '\xff'); // frame-sync bytes, as picture data holds
    // Over 127 bytes on purpose, as below that a plain size and a syncsafe one have the same
    // bytes. The content is 301 bytes, written plainly as 00 00 01 2D; read as syncsafe that is
    // 128 + 45 = 173, which would land among the x's instead of at the next frame.
    std::string big4 = frame(4, "TXXX", latin(std::string(300, 'x')), 0, true);
    // The two versions count the extended header differently. In v2.3 the size leaves out its own
    // four bytes, so 6 means 10 bytes in all; in v2.4 it counts them, so 6 means the four size
    // bytes and two more. Mixing them up would start the frames four bytes off.
    std::string ext3 = bigendian(6, false) + std::string(6, '\0');
    std::string ext4 = bigendian(6, true) + std::string("\1\0", 2);
    // a title whose bytes FF E9 must be unsynchronised: read as they are, the
    // 0x00 put between them would end it after the first
    std::string ff = frame(3, "TIT2", latin("\xff\xe9x"));
    // The content 00 FF E9 78 grows from 4 bytes to 5, as a zero goes in after FF. The row that
    // uses it therefore gives a frame size of 4 + 5 = 9, counting the length field, and a length
    // of 4 for the text once the zero is taken out. Its flag byte 3 sets both the
    // unsynchronisation bit and the length bit.
    std::string ff4 = unsynchronised(latin("\xff\xe9x"));
    const struct {
        const char *name;
        std::string file;
        // Null means the bytes must not be taken for a tag. As no row has an ID3v1 block to fall
        // back on, the reply is then E:NO_TAG.
        const char *title;
    } cases[] = {
        {"a picture of 300 KiB before the text",
         tag(3, frame(3, "APIC", latin("image/png") + picture) + title), "Found"},
        {"a picture after it", tag(3, title + frame(3, "APIC", picture)), "Found"},
        {"extended header, v2.3", tag(3, ext3 + title, 0x40), "Found"},
        {"extended header, v2.4", tag(4, ext4 + title4, 0x40), "Found"},
        {"unsynchronised tag, v2.3", tag(3, unsynchronised(ff), 0x80), "\xc3\xbf\xc3\xa9x"},
        {"unsynchronised frame and its length, v2.4",
         tag(4, "TIT2" + bigendian(static_cast<uint32_t>(4 + ff4.size()), true) +
                    std::string("\0\3", 2) + bigendian(4, true) + ff4),
         "\xc3\xbf\xc3\xa9x"},
        {"iTunes' plain sizes in v2.4", tag(4, big4 + title4), "Found"},
        {"a compressed frame is passed over",
         tag(3, frame(3, "TIT2", latin("zipped"), 0x0080) + title), "Found"},
        {"an encrypted one too", tag(4, frame(4, "TIT2", latin("secret"), 0x0004) + title4),
         "Found"},
        {"a grouped one is read",
         tag(4, frame(4, "TIT2", std::string("\7") + latin("Grouped"), 0x0040)), "Grouped"},
        {"damaged: a frame past the tag",
         tag(3, title + "TPE1" + bigendian(5000, false) + std::string(2, '\0') + "x", 0, 0),
         "Found"},
        {"damaged: bytes that are no frame", tag(3, title + "t!x?" + std::string(20, 'z')),
         "Found"},
        {"damaged: a size of zero", tag(3, title + frame(3, "TPE1", "")), "Found"},
        {"damaged: the tag runs past the file",
         std::string("ID3\3\0\0", 6) + bigendian(1 << 20, true) + title, "Found"},
        {"a v2.2 tag with its compression flag is none", tag(2, frame(2, "TT2", latin("x")), 0x40),
         nullptr},
        {"major version 5 is none", tag(5, title), nullptr},
        {"a flag v2.3 does not have", tag(3, title, 0x10), nullptr},
        {"a size that is not syncsafe", std::string("ID3\3\0\0\0\0\x80\0", 10) + title, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string reply = tagsreply(c.file + song);
        if (c.title)
            EXPECT_EQ(c.title, reply.substr(0, reply.find('\1')));
        else
            EXPECT_EQ("E:NO_TAG", reply);
    }
}

TEST(tagscommand, genresyearsandtracks)
{
    // Numbers, bracketed or bare, become names. Of several references the first counts, so
    // "(4)(13)" is Disco. A doubled bracket stands for a real one, so "((Foo)" gives "(Foo)". A
    // number with no name gives Unknown, and free text stays as it is.
    const struct {
        const char *tcon;
        const char *shown;
    } genres[] = {{"(17)", "Rock"},         {"(17)Rock", "Rock"},    {"17", "Rock"},
                  {"RX", "Remix"},          {"(CR)", "Cover"},       {"Rock", "Rock"},
                  {"(4)(13)", "Disco"},     {"((Foo)", "(Foo)"},     {"(300)", "Unknown"},
                  {"Psybient", "Psybient"}, {"Trip Hop", "Trip Hop"}};
    for (const auto &g : genres) {
        SCOPED_TRACE(g.tcon);
        std::string reply = tagsreply(tag(3, frame(3, "TCON", latin(g.tcon))) + song);
        EXPECT_EQ(fields("NULL", "NULL", "NULL", g.shown, "NULL", "NULL", "NULL", "ID3v2.3"),
                  reply);
    }
    // A track that gives no number above zero, such as "0", "x" or "/4", counts as missing, and
    // the block's track 5 is shown instead. A leading zero or space is dropped.
    const struct {
        const char *trck, *track;
    } tracks[] = {{"3/12", "3"}, {"03", "3"}, {" 7", "7"}, {"0", "5"}, {"x", "5"}, {"/4", "5"}};
    for (const auto &t : tracks) {
        SCOPED_TRACE(t.trck);
        std::string reply = tagsreply(
            tag(4, frame(4, "TRCK", latin(t.trck)) + frame(4, "TDRC", latin("1959-08-17"))) + song +
            block("", "", "", "1999", "", 5));
        // The year shows the same rule from the other side: the frame's 1959 wins over the block's
        // 1999. The genre is Blues because the block has genre 0 when none is given.
        EXPECT_EQ(fields("NULL", "NULL", "NULL", "Blues", t.track, "1959", "NULL", "ID3v2.4+ID3v1"),
                  reply);
    }
}

TEST(tagscommand, textaseachclientreadsit)
{
    std::string eacute(100, '\0');
    // One hundred two-byte letters make 200 bytes, so the cut at 180 leaves exactly 90 letters.
    std::string many;
    for (int i = 0; i < 100; i++)
        many += "\xc3\xa9";
    // The "e" alone would fill byte 180, but its mark takes bytes 181 and 182. Cutting between
    // them would show a bare "e", a different letter, so both go and 179 bytes remain.
    std::string marks = std::string(179, 'a') + "e\xcc\x81"; // a mark that crosses 180
    const struct {
        const char *name;
        std::string content;
        textmode mode;
        std::string shown;
    } cases[] = {
        {"encoding 0 in the code page", latin("Caf\xe9"), textutf8, "Caf\xc3\xa9"},
        {"encoding 0 that is UTF-8", latin("Caf\xc3\xa9"), textutf8, "Caf\xc3\xa9"},
        {"encoding 0 to a code page client", latin("Caf\xe9"), textcodepage, "Caf\xe9"},
        {"UTF-16 to a code page client", utf16("Caf\xe9"), textcodepage, "Caf\xe9"},
        {"a character the code page lacks", std::string("\1\xff\xfe\x50\x01x\0", 7), textcodepage,
         "?x"},
        {"UTF-16 big-endian mark", std::string("\1\xfe\xff\0A\x01\x50", 7), textutf8, "A\xc5\x90"},
        {"a surrogate pair", std::string("\1\xff\xfe\x3d\xd8\x00\xde", 7), textutf8,
         "\xf0\x9f\x98\x80"},
        {"controls as spaces", latin("a\1b\tc\nd"), textutf8, "a b c d"},
        {"C1 controls too",
         utf8("a\xc2\x85"
              "b"),
         textutf8, "a b"},
        {"cut at 180 bytes, whole characters", utf8(many), textutf8, many.substr(0, 180)},
        {"a letter keeps its mark", utf8(marks), textutf8, std::string(179, 'a')},
        {"invalid UTF-8 shows the replacement", utf8("a\xff"), textutf8, "a\xef\xbf\xbd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The tag is v2.3 in every row, also for UTF-8 text, an encoding the standard adds only in
        // v2.4; the reader must accept it here too.
        std::string reply = tagsreply(tag(3, frame(3, "TIT2", c.content)) + song, c.mode);
        EXPECT_EQ(c.shown, reply.substr(0, reply.find('\1')));
    }
    // the longest reply there can be stays inside the smallest buffer
    std::string longest;
    for (const char *id : {"TIT2", "TPE1", "TALB", "TCON"})
        longest += frame(3, id, utf8(many + many));
    // The comment frame is written out by hand: encoding 3, the language, and a zero that ends an
    // empty description, so that the long text after it is what gets shown.
    longest += frame(3, "TRCK", latin("123456789012")) + frame(3, "TYER", utf8(many)) +
               frame(3, "COMM", std::string("\3eng\0", 5) + many + many);
    std::string reply = tagsreply(tag(3, longest) + song + block("x"));
    EXPECT_LT(reply.size(), 900u);
    // Seven separators mean that all eight fields are there, so the length was not kept down by
    // dropping some. The block is added to make the tags field name both kinds of tag.
    EXPECT_EQ(7, std::count(reply.begin(), reply.end(), '\1'));
}

// Every shown frame's ID of each version finds its field, and IDs beside
// them (other frames, the other version's, the padding) none.
TEST(tagscommand, eachshownframeid)
{
    const struct {
        const char *id;
        int major;
        // The field expected, or -1 for none. An ID has three bytes in v2.2 and four later, so
        // "TT2" under version 3 is compared together with the literal's closing zero and must not
        // match.
        int field;
    } cases[] = {
        {"TT2", 2, fieldtitle},
        {"TP1", 2, fieldartist},
        {"TAL", 2, fieldalbum},
        {"TCO", 2, fieldgenre},
        {"TRK", 2, fieldtrack},
        {"TYE", 2, fieldyear},
        {"COM", 2, fieldcomment},
        {"TP2", 2, fieldalbumartist},
        {"TPA", 2, fielddisc},
        {"TIT2", 3, fieldtitle},
        {"TPE1", 3, fieldartist},
        {"TALB", 4, fieldalbum},
        {"TCON", 3, fieldgenre},
        {"TRCK", 4, fieldtrack},
        {"TYER", 3, fieldyear},
        {"TDRC", 3, fieldyear},
        {"TDRC", 4, fieldyear},
        {"COMM", 4, fieldcomment},
        {"TPE2", 3, fieldalbumartist},
        {"TPOS", 4, fielddisc},
        {"TIT1", 3, -1},
        {"TIT3", 4, -1},
        {"TXXX", 3, -1},
        {"APIC", 3, -1},
        {"TPE3", 4, -1},
        {"TT1", 2, -1},
        {"TIT2", 2, -1},
        {"TT2", 3, -1},
        {"\0\0\0\0", 3, -1},
        {"\0\0\0", 2, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.field, v2fieldof(reinterpret_cast<const unsigned char *>(c.id), c.major));
    }
}

// A frame's values as each version reads them, on both sides of what one
// printable value of UTF-16 or of bytes without a zero is: v2.4 shows every
// value of a text field, the others the first.
TEST(tagscommand, valuesofeachform)
{
    // The literals are split after \xfe because a hex escape takes in every hex digit that
    // follows: "\xfeA" would be read as one escape. Where two utf16() texts are joined, substr(3)
    // drops the encoding byte and the mark, so the value runs on, while substr(1) drops only the
    // encoding byte, so the second value starts with a mark of its own. Empty values give no " /
    // ": "\0\0B" shows just "B".
    const struct {
        int major;
        std::string content;
        std::string shown;
    } cases[] = {
        {3,
         std::string("\1\xff\xfe"
                     "A\0\0\0B\0",
                     9),
         "A"},
        {4,
         std::string("\1\xff\xfe"
                     "A\0\0\0B\0",
                     9),
         "A / B"},
        {4,
         std::string("\1\xff\xfe"
                     "A\0\0\0",
                     7),
         "A"},
        {4,
         std::string("\1\xff\xfe"
                     "A\0\0\0\0\0",
                     9),
         "A"},
        {4,
         std::string("\1\xff\xfe"
                     "A\0\0\0\xff\xfe"
                     "B\0",
                     11),
         "A / B"},
        {3,
         std::string("\1\xff\xfe"
                     "A\0B",
                     6),
         "A"}, // an odd byte at the end
        {3,
         std::string("\1\xff\xfe"
                     "a\0\x7f\0b\0",
                     9),
         "a b"}, // DEL, a control
        {3,
         std::string("\1\xff\xfe"
                     "a\0\x1f\0b\0",
                     9),
         "a b"},
        {3,
         std::string("\1\xff\xfe"
                     " \0~\0",
                     7),
         " ~"}, // the ends of printable ASCII
        {3,
         std::string("\1\xff\xfe"
                     "ab\0",
                     6),
         "\xe6\x89\xa1"}, // U+6261, then an odd byte
        // runs of four and two units on both sides of a unit that is no printable ASCII
        {3, utf16("abcdef\x7fghijklm"), "abcdef ghijklm"},
        {3, utf16("abcdefgh\x1fijklmnop"), "abcdefgh ijklmnop"},
        {3, utf16("abcdefg~ hijklmn") + std::string("\0\1", 2) + utf16("xyz").substr(3),
         "abcdefg~ hijklmn\xc4\x80xyz"},
        {4, utf16("abcdefgh") + std::string("\0\0", 2) + utf16("ijklmnop").substr(1),
         "abcdefgh / ijklmnop"},
        {3, std::string("\0A\0B", 4), "A"},
        {4, std::string("\0A\0B", 4), "A / B"},
        {4, std::string("\0A\0", 3), "A"},
        {4, std::string("\0\0B", 3), "B"},
        {4, std::string("\3A\0\0B", 5), "A / B"},
    };
    for (const auto &c : cases) {
        // These rows have no names, so the version and the expected text together tell which one
        // failed.
        SCOPED_TRACE(c.major);
        SCOPED_TRACE(c.shown);
        std::string reply = tagsreply(tag(c.major, frame(c.major, "TIT2", c.content)) + song);
        EXPECT_EQ(c.shown, reply.substr(0, reply.find('\1')));
    }
}

// Both causes give a short reply, and "why" must tell them apart. It explains the command before
// it, so it has to come straight after the tags command, with no other command between them.
TEST(tagscommand, missingfilesaysso)
{
    char data[900] = "/no/such/file.mp3";
    tagscommand(data, textutf8);
    EXPECT_STREQ("E:NO_TAG", data);
    // The buffer now holds the reply, so it must be filled again before each call.
    strcpy(data, "why");
    setcommand(data, textutf8);
    EXPECT_STREQ("missing: the file does not exist", data);
    // The same steps with a file that exists but has no tag: the reason must change from "missing"
    // to "notag" and not stay as the first failure left it.
    scratchfile f(song);
    strcpy(data, f.path());
    tagscommand(data, textutf8);
    strcpy(data, "why");
    setcommand(data, textutf8);
    EXPECT_STREQ("notag: the file has no ID3v1 or ID3v2 tag", data);
}
