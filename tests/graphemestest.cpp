// graphemestest.cpp - the grapheme cluster rules against Unicode's own test file
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "text/graphemes.h"

// Every line of GraphemeBreakTest.txt: characters with "÷" (a boundary)
// or "×" (none) between them.
TEST(graphemes, unicodesownbreaktest)
{
    const char *path = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";
    FILE *f = fopen(path, "r");
    ASSERT_NE(nullptr, f) << path << " comes with Debian's unicode-data (tools/setup.sh)";
    char line[4096];
    int cases = 0, wrong = 0;
    while (fgets(line, sizeof line, f)) {
        std::string text(line);
        // Without a '#', find gives npos and substr keeps the whole line; a line that is only a
        // comment becomes empty and is skipped below.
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
                // "÷ 0020 × 0308 ÷" gives chars 0x20, 0x308 and breaks true, false; the closing
                // mark has no character after it, so it is read but not compared.
                breaks.push_back(pending);
            }
        }
        if (chars.empty())
            continue;
        cases++;
        // The state carries over from one character to the next, so each line needs a fresh one.
        breakstate s;
        breakstart(s);
        for (size_t i = 0; i < chars.size(); i++) {
            if (breakbefore(s, chars[i]) != breaks[i]) {
                ADD_FAILURE() << text;
                wrong++;
                // Stopping at the first mismatch makes wrong a count of lines, not of characters.
                break;
            }
        }
    }
    fclose(f);
    // Keeps a file that yields few or no cases from passing with nothing compared.
    EXPECT_GT(cases, 500);
    EXPECT_EQ(0, wrong);
}
