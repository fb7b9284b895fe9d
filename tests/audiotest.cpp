// audiotest.cpp - frame headers, where the audio lies between the tags, and what a length costs
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "commands/infocmd.h"
#include "faultseam.h"
#include "files/mp3layout.h"
#include "mpeg/audio.h"
#include "mpeg/frameheader.h"
#include "scratchfile.h"

namespace
{

struct headercase {
    const char *name;
    unsigned char h[4];
    int version, layer, bitrate, rate, samples, length;
};
const headercase headercases[] = {
    {"mpeg1layer3", {0xFF, 0xFB, 0x90, 0x00}, mpeg1, 3, 128, 44100, 1152, 417},
    {"padded", {0xFF, 0xFB, 0x92, 0x00}, mpeg1, 3, 128, 44100, 1152, 418},
    {"mpeg2layer3", {0xFF, 0xF3, 0x84, 0xC0}, mpeg2, 3, 64, 24000, 576, 192},
    {"mpeg25layer3", {0xFF, 0xE3, 0x48, 0xC0}, mpeg25, 3, 32, 8000, 576, 288},
    {"mpeg1layer2", {0xFF, 0xFD, 0xA4, 0x00}, mpeg1, 2, 192, 48000, 1152, 576},
    {"mpeg1layer1", {0xFF, 0xFF, 0x90, 0x00}, mpeg1, 1, 288, 44100, 384, 312},
    {"freeformat", {0xFF, 0xFB, 0x00, 0x00}, mpeg1, 3, 0, 44100, 1152, 0},
};
class headertest : public testing::TestWithParam<headercase>
{
};
TEST_P(headertest, decodes)
{
    const headercase &c = GetParam();
    mpegframe f;
    ASSERT_TRUE(mpegreadheader(c.h, &f));
    EXPECT_EQ(c.version, f.version);
    EXPECT_EQ(c.layer, f.layer);
    EXPECT_EQ(c.bitrate, f.bitrate);
    EXPECT_EQ(c.rate, f.rate);
    EXPECT_EQ(c.samples, f.samples);
    EXPECT_EQ(c.length, mpeglength(f));
}
INSTANTIATE_TEST_SUITE_P(forms, headertest, testing::ValuesIn(headercases),
                         [](const testing::TestParamInfo<headercase> &i) {
                             return std::string(i.param.name);
                         });

TEST(headertest, refusesreservedvalues)
{
    const unsigned char bad[][4] = {
        {0xFF, 0xEB, 0x90, 0x00}, // the reserved version
        {0xFF, 0xF9, 0x90, 0x00}, // the reserved layer
        {0xFF, 0xFB, 0xF0, 0x00}, // bitrate index 15
        {0xFF, 0xFB, 0x9C, 0x00}, // rate index 3
        {0xFE, 0xFB, 0x90, 0x00}, // no sync
    };
    mpegframe f;
    for (const auto &h : bad)
        EXPECT_FALSE(mpegreadheader(h, &f));
}

// n frames of MPEG-1 layer III at 128 kbps and 44.1 kHz, 417 bytes each.
std::string frames(int n)
{
    std::string frame(417, '\x55');
    memcpy(&frame[0], "\xFF\xFB\x90\x00", 4);
    std::string out;
    for (int i = 0; i < n; i++)
        out += frame;
    return out;
}

// A first frame holding an Info header that counts frames audio frames.
std::string infoframe(int frames)
{
    std::string frame(417, '\0');
    memcpy(&frame[0], "\xFF\xFB\x90\x00", 4);
    unsigned char field[12] = {'I', 'n', 'f', 'o', 0, 0, 0, 3};
    unsigned bytes = 417u * (frames + 1);
    for (int i = 0; i < 4; i++) {
        field[8 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
    }
    memcpy(&frame[36], field, 12);
    for (int i = 0; i < 4; i++)
        frame[48 + i] = static_cast<char>(bytes >> (24 - 8 * i));
    return frame;
}

// An ID3v2.3 tag of one TXXX frame of n bytes.
std::string v2tag(int n)
{
    std::string frame = std::string("TXXX") + char(n >> 24) + char(n >> 16 & 0xFF) +
                        char(n >> 8 & 0xFF) + char(n & 0xFF) + std::string(2, '\0') +
                        std::string(n, 'x');
    int size = static_cast<int>(frame.size());
    std::string header = "ID3\x03";
    header += std::string(2, '\0');
    header += char(size >> 21 & 0x7F);
    header += char(size >> 14 & 0x7F);
    header += char(size >> 7 & 0x7F);
    header += char(size & 0x7F);
    return header + frame;
}

std::string info(const scratchfile &f)
{
    char data[900];
    strcpy(data, f.path());
    infocommand(data, textutf8);
    for (char *c = data; *c; c++)
        *c = *c == 1 ? '|' : *c;
    return data;
}

std::string block()
{
    return "TAG" + std::string(125, '\0');
}

TEST(audiotest, aheaderisansweredfromthefirstframes)
{
    // a tag that a picture makes large, 2000 frames, an ID3v1 block
    scratchfile f(v2tag(200000) + infoframe(2000) + frames(2000) + block());
    long read = 0;
    countreads(&read);
    EXPECT_EQ("52245|128|44100|Stereo|CBR|MPEG-1 Layer III|info", info(f));
    clearfaults();
    // what the file is (its first 10 bytes and the 4 after the tag, which could begin
    // FLAC), the tag's header and the 10 bytes after the tag (no second tag), the end
    // of the file, and one window of the audio
    EXPECT_LE(read, 10 + 4 + 10 + 10 + 8192 + 64 * 1024);
}

TEST(audiotest, awalkreadstheaudioonce)
{
    std::string audio = frames(2000);
    scratchfile f(v2tag(100) + audio + block());
    long read = 0;
    countreads(&read);
    EXPECT_EQ("52245|128|44100|Stereo|CBR|MPEG-1 Layer III|scan", info(f));
    clearfaults();
    EXPECT_LT(read, static_cast<long>(audio.size() + 10 + 8192 + 64 * 1024));
}

TEST(audiotest, aheadercontradictedbythefileiswalkedpast)
{
    // the header counts 2000 frames, the file holds 1000
    scratchfile f(infoframe(2000) + frames(1000));
    EXPECT_EQ("26122|128|44100|Stereo|CBR|MPEG-1 Layer III|scan", info(f));
}

TEST(audiotest, junkbeforeandinsideisskipped)
{
    std::string junk(700, '\x12');
    junk[100] = '\xFF'; // a sync byte that no frame follows
    scratchfile f(v2tag(50) + junk + frames(500) + junk + frames(500));
    EXPECT_EQ("26122|128|44100|Stereo|CBR|MPEG-1 Layer III|scan", info(f));
}

TEST(audiotest, astreamtoolongtowalkisestimated)
{
    // past mpegwalkmax bytes of frames the rest is estimated from what was walked
    int64_t frames = (mpegwalkmax + (16 << 20)) / 417;
    std::string chunk = ::frames(1000);
    scratchfile f("");
    FILE *out = fopen(f.path(), "wb");
    ASSERT_TRUE(out);
    for (int64_t n = 0; n < frames; n += 1000)
        fwrite(chunk.data(), 1, chunk.size(), out);
    fclose(out);
    int64_t written = (frames + 999) / 1000 * 1000;
    long read = 0;
    countreads(&read);
    std::string reply = info(f);
    clearfaults();
    EXPECT_EQ("|128|44100|Stereo|CBR|MPEG-1 Layer III|estimate", reply.substr(reply.find('|')));
    EXPECT_NEAR(written * 1152 * 1000.0 / 44100, atof(reply.c_str()), 1000);
    EXPECT_LT(read, mpegwalkmax + (1 << 20));
}

TEST(audiotest, freeformatframesarewalked)
{
    // no bitrate in the header: the distance to the next frame tells it, 1000 bytes here
    std::string frame(1000, '\x33');
    memcpy(&frame[0], "\xFF\xFB\x00\x00", 4);
    std::string audio;
    for (int i = 0; i < 300; i++)
        audio += frame;
    scratchfile f(audio);
    EXPECT_EQ("7837|306|44100|Stereo|CBR|MPEG-1 Layer III|scan", info(f));
}

TEST(audiotest, noaudio)
{
    scratchfile none(v2tag(5000) + std::string(100000, 'a') + block());
    EXPECT_EQ("E:NO_AUDIO", info(none));
    scratchfile empty("");
    EXPECT_EQ("E:NO_AUDIO", info(empty));
}

std::string ape(int items)
{
    // a header, the items, a footer; the size counts the items and the footer
    std::string body(items, 'i');
    int size = items + 32;
    auto part = [&](bool header) {
        std::string p = "APETAGEX";
        unsigned fields[4] = {2000, static_cast<unsigned>(size), 1,
                              (1u << 31) | (header ? 1u << 29 : 0)};
        for (unsigned v : fields)
            for (int i = 0; i < 4; i++)
                p += static_cast<char>(v >> (8 * i) & 0xFF);
        return p + std::string(8, '\0');
    };
    return part(true) + body + part(false);
}

std::string lyrics3v2(int text)
{
    std::string b = "LYRICSBEGIN" + std::string(text, 'l');
    char size[7];
    snprintf(size, sizeof size, "%06d", static_cast<int>(b.size()));
    return b + size + "LYRICS200";
}

TEST(audiotest, thetagsattheendarepassedover)
{
    std::string audio = frames(10);
    struct endcase {
        const char *name;
        std::string tail;
    } cases[] = {
        {"block", block()},
        {"apeandblock", ape(300) + block()},
        {"apealone", ape(20000)},
        {"lyricsthenape", lyrics3v2(9000) + ape(50) + block()},
        {"apethenlyrics", ape(50) + lyrics3v2(100) + block()},
        {"lyricsv1", "LYRICSBEGIN" + std::string(4000, 'w') + "LYRICSEND" + block()},
    };
    for (const endcase &c : cases) {
        SCOPED_TRACE(c.name);
        scratchfile f(v2tag(100) + audio + c.tail);
        rawfile r = rawopenread(plainpath(f.path()));
        mp3span s;
        ASSERT_EQ(1, mp3audiospan(r, &s));
        rawclose(r);
        EXPECT_EQ(static_cast<int64_t>(v2tag(100).size()), s.start);
        EXPECT_EQ(static_cast<int64_t>(v2tag(100).size() + audio.size()), s.end);
    }
}

} // namespace
