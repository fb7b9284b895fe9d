// graphemestest.cpp - the grapheme cluster rules against Unicode's own test file
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "text/clienttext.h"
#include "text/graphemes.h"

namespace
{

// Where a cut at limit bytes of the n bytes of UTF-8 at text falls, the
// rules run over every character from the first: what cuttext must give.
int cutfromthestart(const unsigned char *text, int n, int limit)
{
    if (n <= limit)
        return n;
    breakstate state;
    breakstart(state);
    int at = 0, cluster = 0, kept = 0;
    while (at < n) {
        unsigned c;
        int size = utf8next(text + at, text + n, &c);
        bool boundary = breakbefore(state, c);
        if (boundary)
            cluster = at;
        if (at + size > limit)
            return boundary ? at : cluster;
        at += size;
        kept = at;
    }
    return kept;
}

// Cuts the characters after ASCII runs that end in each way at every limit,
// as cuttext does (past the run) and from the start; returns the cuts made.
int cutseverywhere(const std::vector<unsigned> &chars)
{
    int made = 0;
    for (const char *run : {"", "a", "ab", "a\r", "a\r\n", "1 "}) {
        std::string text = run;
        for (unsigned c : chars) {
            if (c >= 0xD800 && c <= 0xDFFF)
                return made; // no UTF-8 form
            unsigned char form[4];
            text.append(reinterpret_cast<char *>(form), utf8put(c, form));
        }
        const unsigned char *b = reinterpret_cast<const unsigned char *>(text.data());
        int n = static_cast<int>(text.size());
        for (int limit = 0; limit < n; limit++, made++)
            if (cuttext(text.data(), n, limit, textutf8) != cutfromthestart(b, n, limit)) {
                ADD_FAILURE() << "cut of " << limit << " in \"" << text << "\"";
                return made;
            }
    }
    return made;
}

} // namespace

// Every line of GraphemeBreakTest.txt: characters with "÷" (a boundary)
// or "×" (none) between them; and cuts of each, after ASCII, where the
// rules from the first character cut them.
TEST(graphemes, unicodesownbreaktest)
{
    const char *path = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";
    FILE *f = fopen(path, "r");
    ASSERT_NE(nullptr, f) << path << " comes with Debian's unicode-data (tools/setup.sh)";
    char line[4096];
    int cases = 0, wrong = 0, cuts = 0;
    while (fgets(line, sizeof line, f)) {
        std::string text(line);
        text = text.substr(0, text.find('#'));
        std::istringstream in(text);
        std::vector<unsigned> chars;
        std::vector<bool> breaks; // before each character
        std::string token;
        bool pending = false;
        while (in >> token) {
            if (token == "\xc3\xb7") // ÷
                pending = true;
            else if (token == "\xc3\x97") // ×
                pending = false;
            else {
                chars.push_back(static_cast<unsigned>(strtoul(token.c_str(), NULL, 16)));
                breaks.push_back(pending);
            }
        }
        if (chars.empty())
            continue;
        cases++;
        breakstate s;
        breakstart(s);
        for (size_t i = 0; i < chars.size(); i++) {
            if (breakbefore(s, chars[i]) != breaks[i]) {
                ADD_FAILURE() << text;
                wrong++;
                break;
            }
        }
        cuts += cutseverywhere(chars);
    }
    fclose(f);
    EXPECT_GT(cases, 500);
    EXPECT_EQ(0, wrong);
    EXPECT_GT(cuts, 10000);
}
