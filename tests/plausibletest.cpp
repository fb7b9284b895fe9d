// plausibletest.cpp - the judge's rules, each on readings that it alone counts against
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "text/clienttext.h"
#include "text/plausible.h"

namespace
{

// The reading of UTF-8 text, its characters marked rare where rares says 'r',
// the code page's own where it says 'o'.
textreading readingof(const std::string &text, const std::string &rares = "")
{
    textreading r;
    r.count = 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text.data());
    const unsigned char *end = s + text.size();
    while (s < end && r.count < readingmax) {
        unsigned c;
        s += utf8next(s, end, &c);
        char mark = static_cast<size_t>(r.count) < rares.size() ? rares[r.count] : 0;
        r.rare[r.count] = mark == 'r';
        r.own[r.count] = mark == 'o';
        r.code[r.count++] = c;
    }
    return r;
}

} // namespace

TEST(judge, eachrulecountswhatitnames)
{
    // a row per rule and per case it must let pass: the counts of
    // oddchars, strayedmarks, scriptswitches, capitalinside, symbolsbetween,
    // and the word letters
    const struct {
        const char *text;
        const char *rares;
        int odd, marks, switches, capitals, between, words;
    } cases[] = {
        // odd characters: IPA, where UTF-8 reads Polish capitals; rare two-byte
        // characters, but not one alone
        {"NACISN\xca\xa3"
         "AM",
         "", 1, 0, 0, 0, 0, 8},
        {"\xe8\xaf\x9c\xe8\xaf\x9c", "rr", 2, 0, 0, 0, 0, 0},
        {"\xe8\x84\x95", "r", 0, 0, 0, 0, 0, 0},
        {"\xe1\x9a\x80", "", 1, 0, 0, 0, 0, 0}, // Ogham, what UTF-8 reads Thai as
        // a spacing modifier: odd, but where the code page holds it (the ˆ of 1252)
        {"\xcb\x86", "", 1, 0, 0, 0, 0, 0},
        {"\xcb\x86", "o", 0, 0, 0, 0, 0, 0},
        // code points of no character: a noncharacter, a hanzi Unicode has not
        // assigned (plane 2's end), a code point of plane 10 (949's bytes as UTF-8)
        {"\xef\xb7\x90", "", 1, 0, 0, 0, 0, 0},
        {"\xf0\xaf\xbf\xbd", "", 1, 0, 0, 0, 0, 0},
        {"\xd0\xbf\xf2\xa2\xb3\xb7", "", 1, 0, 0, 0, 0, 0},
        // marks: after a letter of their script, or stray
        {"Cafe\xcc\x81", "", 0, 0, 0, 0, 0, 4},
        {"\xcc\x81x", "", 0, 1, 0, 0, 0, 0},
        {"\xe5\xa4\x9c\xcc\x81", "", 0, 1, 0, 0, 0, 0},
        // scripts inside a word: Latin with hanzi, kana, hangul, however many
        {"CD\xe4\xbb\x98\xe3\x81\x8d", "", 0, 0, 0, 0, 0, 2},
        {"QQ\xe7\xbe\xa4", "", 0, 0, 0, 0, 0, 2},
        {"\xe7\xbb\xb4"
         "C",
         "", 0, 0, 0, 0, 0, 0},
        {"\xd0\xa0rivet", "", 0, 0, 1, 0, 0, 6},
        {"coalesc\xe6\x8a\xac"
         "assent",
         "", 0, 0, 1, 0, 0, 13},
        {"d\xef\xbe\x83\xef\xbd\xa9go", "", 0, 0, 2, 0, 0, 3},
        // capitals past ASCII after a small letter
        {"Caf\xc3\x83\xc2\xa9", "", 0, 0, 0, 1, 0, 4},
        {"McCartney", "", 0, 0, 0, 0, 0, 9},
        {"\xc3\xa2"
         "C",
         "", 0, 0, 0, 0, 0, 2},
        // symbols past ASCII between letters, no space: UTF-8's lead bytes read
        // in a code page
        {"\xc3\xa6\xe2\x80\x94\xc2\xa5\xc3\xa6\xc5\x93\xc2\xac", "", 0, 0, 0, 0, 1, 0},
        {"\xc3\xa6 \xc2\xa5 \xc3\xa6", "", 0, 0, 0, 0, 0, 0},
        // word letters: an alphabet's letters in words of two or more, with an
        // ASCII one where they are Latin
        {"\xd0\xb4\xd0\xb2\xd0\xb0", "", 0, 0, 0, 0, 0, 3},
        {"\xc5\xb9\xc5\xb9", "", 0, 0, 0, 0, 0, 0},
        {"QQ\xe5\x8f\xb0", "", 0, 0, 0, 0, 0, 2},
        {"\xd8\xa8\xd8\xb9", "", 0, 0, 0, 0, 0, 2},
        {"\xda\xb7\xda\xb7", "", 0, 0, 0, 0, 0, 0}, // Arabic's extended letters
        // one hangul alone inside a Latin word, what 1250's "\xc4\x99\xc5\xbc\xc4\x85" is
        // as UTF-8; at a word's end it is a Latin name with a syllable, a title
        {"ciemi\xea\xbe\xb9"
         "c",
         "", 0, 0, 1, 0, 0, 6},
        {"QQ\xea\xb5\xb0", "", 0, 0, 0, 0, 0, 2},
        // short titles: nothing counts against them
        {"\xd0\xaf", "", 0, 0, 0, 0, 0, 0},
        {"\xc2\xa9", "", 0, 0, 0, 0, 0, 0},
        {"10 \xc3\xb3", "", 0, 0, 0, 0, 0, 0},
        {"\xe4\xb8\x80 (Live)", "", 0, 0, 0, 0, 0, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        textverdict v = judgetext(readingof(c.text, c.rares));
        EXPECT_EQ(c.odd, v.oddchars);
        EXPECT_EQ(c.marks, v.strayedmarks);
        EXPECT_EQ(c.switches, v.scriptswitches);
        EXPECT_EQ(c.capitals, v.capitalinside);
        EXPECT_EQ(c.between, v.symbolsbetween);
        EXPECT_EQ(c.words, v.wordletters);
        // of the switches, the one that is evidence in every code page
        bool inside = strstr(c.text, "coalesc") || strstr(c.text, "ciemi");
        EXPECT_EQ(inside ? 1 : 0, v.ideographinside);
        EXPECT_EQ(c.odd + c.marks, textoddity(v));
        EXPECT_EQ(c.odd + c.marks + c.switches + c.capitals + c.between, textimplausibility(v));
    }
}
