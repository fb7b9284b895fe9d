// formatstest.cpp - other formats made byte by byte: what the tags and info replies show
// of a FLAC and an MP4 file whose big cover stands before their tags, and the bytes the
// replies read of them (a cover is passed over by its size, never read)
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "commands/infocmd.h"
#include "commands/tagscmd.h"
#include "faultseam.h"
#include "fields/fields.h"
#include "scratchfile.h"
#include "v2bytes.h"

namespace
{

std::string le32(uint32_t n)
{
    return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 24)};
}

std::string be32(uint32_t n)
{
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 8), static_cast<char>(n)};
}

// A FLAC metadata block: its type (last: the high bit) and a 24-bit length.
std::string flacblock(int type, const std::string &content)
{
    size_t n = content.size();
    return std::string{static_cast<char>(type), static_cast<char>(n >> 16),
                       static_cast<char>(n >> 8), static_cast<char>(n)} +
           content;
}

std::string vorbiscomment(std::initializer_list<const char *> comments)
{
    std::string out = le32(6) + "tavisk" + le32(static_cast<uint32_t>(comments.size()));
    for (const char *c : comments)
        out += le32(static_cast<uint32_t>(strlen(c))) + c;
    return out;
}

// STREAMINFO of 44100 Hz, 2 channels, 16 bits, 441000 samples (10 s).
std::string streaminfo()
{
    std::string s(34, '\0');
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of samples
    uint64_t packed = (uint64_t(44100) << 44) | (uint64_t(1) << 41) | (uint64_t(15) << 36) | 441000;
    for (int i = 0; i < 8; i++)
        s[10 + i] = static_cast<char>(packed >> (56 - 8 * i));
    return s;
}

// The pages of one Ogg stream holding packets, each page at most 16
// segments (its CRC left 0: no reader here checks it).
std::string oggpages(std::initializer_list<std::string> packets)
{
    std::string out;
    uint32_t sequence = 0;
    for (const std::string &packet : packets) {
        size_t at = 0;
        bool ended = false;
        while (!ended) {
            std::string lacing, body;
            while (lacing.size() < 16 && !ended) {
                size_t n = std::min<size_t>(255, packet.size() - at);
                lacing += static_cast<char>(n);
                body += packet.substr(at, n);
                at += n;
                ended = n < 255;
            }
            out += std::string("OggS\0", 5) + (at > body.size() ? '\x01' : '\0') +
                   std::string(8, '\0') + le32(7) + le32(sequence++) + le32(0) +
                   static_cast<char>(lacing.size()) + lacing + body;
        }
    }
    return out;
}

const std::string cover(300 * 1024, '\xAB');

std::string box(const char *type, const std::string &content)
{
    return be32(static_cast<uint32_t>(8 + content.size())) + type + content;
}

// An iTunes item of text (data type 1), or of raw bytes (type 0).
std::string item(const char *type, const std::string &value, int datatype = 1)
{
    return box(type, box("data", be32(static_cast<uint32_t>(datatype)) + be32(0) + value));
}

std::string reply(void (*command)(char *, textmode), const scratchfile &f)
{
    char data[900];
    strcpy(data, f.path());
    command(data, textutf8);
    for (char *c = data; *c; c++)
        *c = *c == 1 ? '|' : *c;
    return data;
}

TEST(formats, abigcoverbeforethetagsispassedoverunread)
{
    const std::string flac =
        "fLaC" + flacblock(0, streaminfo()) + flacblock(6, cover) +
        flacblock(0x84, vorbiscomment({"title=Blue", "ARTIST=Miles", "Artist=Bill", "DATE=1959",
                                       "TRACKNUMBER=3/12", "DISCNUMBER=1", "genre=Jazz"})) +
        std::string(4096, '\xFF');
    const std::string mp4 =
        box("ftyp", "M4A \0\0\0\0M4A mp42") + box("mdat", std::string(200000, '\x21')) +
        box("moov",
            box("udta",
                box("meta",
                    std::string(4, '\0') + box("hdlr", std::string(25, '\0')) +
                        box("ilst", item("covr", cover, 13) + item("\xA9nam", "Blue") +
                                        item("trkn", std::string("\0\0\0\3\0\x0c\0\0", 8), 0) +
                                        item("aART", "Various")))));
    const struct {
        const char *kind;
        const std::string &file;
        const char *tags;
        long most; // the bytes the tags reply may read: the first page, reads of 8 KiB
    } cases[] = {
        {"FLAC", flac, "Blue|Miles / Bill|NULL|Jazz|3|1959|NULL|FLAC|NULL|1", 4096 + 8192},
        {"MP4", mp4, "Blue|NULL|NULL|NULL|3|NULL|NULL|MP4|Various|NULL", 4096 + 2 * 8192},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        scratchfile f(c.file);
        long read = 0;
        countreads(&read);
        EXPECT_EQ(c.tags, reply(tagscommand, f));
        clearfaults();
        EXPECT_LE(read, c.most);
        EXPECT_LT(read, static_cast<long>(cover.size() / 10));
    }
    // the length from STREAMINFO, the bitrate of the bytes after the blocks
    scratchfile f(flac);
    long read = 0;
    countreads(&read);
    EXPECT_EQ("10000|3|44100|Stereo|VBR|FLAC|streaminfo", reply(infocommand, f));
    clearfaults();
    EXPECT_LE(read, 16 + 3 * 8192);
}

TEST(formats, atagwithinthefirstpagecostsnoreadofitsown)
{
    const std::string title = frame(3, "TIT2", latin("Blue"));
    std::string block = "TAG" + std::string(124, '\0') + "\xFF";
    block.replace(33, 6, "Miles.");
    const std::string audio = std::string("\xFF\xFB\x90\x64", 4) + std::string(1000, '\0') + block;
    const std::string flac =
        "fLaC" + flacblock(0x84, vorbiscomment({"TITLE=Stream"})) + std::string(8192, '\x55');
    const size_t page = 4096, small = page - 4 - 10 - title.size(); // 4 bytes after it in the page
    const struct {
        const char *what;
        std::string file;
        const char *tags;
        long reads; // of the file: its first page, the rest of a tag's first window, the end
    } cases[] = {
        {"a tag and the 4 bytes after it in the page", tag(3, title, 0, small) + audio,
         "Blue|Miles.|NULL|Unknown|NULL|NULL|NULL|ID3v2.3+ID3v1|NULL|NULL", 2},
        {"a tag that ends 2 bytes before the page's end", tag(3, title, 0, small + 2) + audio,
         "Blue|Miles.|NULL|Unknown|NULL|NULL|NULL|ID3v2.3+ID3v1|NULL|NULL", 3},
        {"a tag past the page", tag(3, title, 0, 5 * page) + audio,
         "Blue|Miles.|NULL|Unknown|NULL|NULL|NULL|ID3v2.3+ID3v1|NULL|NULL", 3},
        {"a FLAC stream's comment in the page", flac,
         "Stream|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|NULL|NULL", 1},
        {"a FLAC stream behind a tag in the page", tag(3, title, 0, 100) + flac,
         "Stream|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|NULL|NULL", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        scratchfile f(c.file);
        long bytes = 0, reads = 0;
        countreads(&bytes, &reads);
        EXPECT_EQ(c.tags, reply(tagscommand, f));
        clearfaults();
        EXPECT_EQ(c.reads, reads);
    }
}

TEST(formats, avaluelongerthanafieldkeepsisshownwhereitsrestispassedover)
{
    // a title far longer than a field keeps, its rest across pages past the
    // first read, then the artist
    std::string title = "Blue in Green";
    while (title.size() < 200)
        title += " Blue in Green";
    title += std::string(20000, 'x');
    const std::string identification = "\x01vorbis" + std::string(23, '\0');
    const std::string comment = "\x03vorbis" + le32(6) + "tavisk" + le32(2) +
                                le32(static_cast<uint32_t>(6 + title.size())) + "TITLE=" + title +
                                le32(12) + "ARTIST=Miles" + "\x01";
    const std::string ogg = oggpages({identification, comment, "\x05vorbis"});
    const std::string flac =
        "fLaC" + flacblock(0x84, vorbiscomment({("TITLE=" + title).c_str(), "ARTIST=Miles"}));
    const std::string shown = title.substr(0, 180) + "|Miles|NULL|NULL|NULL|NULL|NULL|";
    for (const auto &c : {std::make_pair(ogg, "Vorbis"), std::make_pair(flac, "FLAC")}) {
        SCOPED_TRACE(c.second);
        scratchfile f(c.first + std::string(4096, '\0'));
        EXPECT_EQ(shown + c.second + "|NULL|NULL", reply(tagscommand, f));
    }
}

TEST(formats, numbersstoredasnumbersareshownasdecimaldigits)
{
    const struct {
        uint64_t n;
        const char *digits;
    } cases[] = {{0, "0"},     {7, "7"},         {10, "10"},
                 {255, "255"}, {65535, "65535"}, {18446744073709551615ull, "18446744073709551615"}};
    for (const auto &c : cases) {
        char out[24];
        int n = putdecimal(out, c.n);
        EXPECT_EQ(c.digits, std::string(out, n));
    }
}

TEST(formats, damagedsizesendthereadingwithwhatwasread)
{
    // sizes that run past the file, and a comment count far past its bytes
    const std::string past = "fLaC" + flacblock(0, streaminfo()) +
                             std::string("\x84\xFF\xFF\xFF", 4) + vorbiscomment({"TITLE=X"});
    const std::string counted =
        "fLaC" + flacblock(0x84, le32(0) + le32(4000000000u) + le32(7) + "TITLE=Y");
    const std::string mp4 =
        box("ftyp", "M4A \0\0\0\0") + be32(0xFFFFFF00u) + "moov" + std::string(64, '\0');
    const struct {
        const char *kind;
        std::string file;
        const char *tags;
    } cases[] = {
        {"a block past the end", past, "E:NO_TAG"},
        {"a count past the comment", counted, "Y|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|NULL|NULL"},
        {"a box past the end", mp4, "E:NO_TAG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        scratchfile f(c.file);
        EXPECT_EQ(c.tags, reply(tagscommand, f));
    }
}

// A Vorbis comment's name finds its field whatever its case, by every
// letter: names of eight letters or fewer, longer ones that differ only
// past the eighth, one letter short or long, and a byte that only lowers
// to a key's letter where it is one, as a byte past ASCII never does.
TEST(formats, commentnamesfindtheirfieldsbyeveryletter)
{
    // a comment of no shown field is a tag with none
    const char *none = "NULL|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|NULL|NULL";
    const struct {
        const char *comment;
        const char *tags;
    } cases[] = {
        {"tItLe=T", "T|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|NULL|NULL"},
        {"TITL=T", none},
        {"TITLES=T", none},
        {"albumartist=V", "NULL|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|V|NULL"},
        {"Album Artist=V", "NULL|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|V|NULL"},
        {"ALBUMARTISX=V", none},
        {"ALBUMARTIS=V", none},
        {"ALBUM_ARTIST=V", none},
        {"TRACKNUMBER=7", "NULL|NULL|NULL|NULL|7|NULL|NULL|FLAC|NULL|NULL"},
        {"tracknumbeR=7", "NULL|NULL|NULL|NULL|7|NULL|NULL|FLAC|NULL|NULL"},
        {"TRACKNUMBEs=7", none},
        {"DESCRIPTION=C", "NULL|NULL|NULL|NULL|NULL|NULL|C|FLAC|NULL|NULL"},
        {"DISCNUMBER=2", "NULL|NULL|NULL|NULL|NULL|NULL|NULL|FLAC|NULL|2"},
        {"\xD4ITLE=T", none},
        {"tItLe\xC3\xA9=T", none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comment);
        std::string file =
            "fLaC" + flacblock(0, streaminfo()) + flacblock(0x84, vorbiscomment({c.comment}));
        scratchfile f(file);
        EXPECT_EQ(c.tags, reply(tagscommand, f));
    }
}

} // namespace
