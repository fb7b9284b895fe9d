#!/usr/bin/env python3
"""breaktable.py - writes src/text/breaktable.cpp, the grapheme cluster break property
of every character that has one, from the Unicode data Debian's unicode-data ships.

usage: breaktable.py [OUT]      (OUT is src/text/breaktable.cpp when not given)
       breaktable.py --check    exits 1 if the file in the tree is not what it would write

Hangul syllables (LV, LVT) are left out: graphemes.cpp computes them.
"""
import os
import re
import sys

UNICODE = "/usr/share/unicode"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "src", "text", "breaktable.cpp")
PROPS = ["Control", "CR", "LF", "Extend", "ZWJ", "Regional_Indicator", "Prepend",
         "SpacingMark", "L", "V", "T", "Extended_Pictographic"]


def ranges(path, wanted):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, prop = [x.strip() for x in line.split(";")[:2]]
            if prop not in wanted:
                continue
            a, _, b = cps.partition("..")
            out.append((int(a, 16), int(b or a, 16), prop))
    return out


def table():
    rows = ranges(os.path.join(UNICODE, "auxiliary", "GraphemeBreakProperty.txt"), PROPS)
    rows += ranges(os.path.join(UNICODE, "emoji", "emoji-data.txt"), {"Extended_Pictographic"})
    rows.sort()
    merged = []
    for a, b, p in rows:
        if merged and merged[-1][2] == p and merged[-1][1] + 1 == a:
            merged[-1] = (merged[-1][0], b, p)
        else:
            merged.append((a, b, p))
    for (a1, b1, _), (a2, _, _) in zip(merged, merged[1:]):
        assert b1 < a2, "overlapping ranges at %04X" % a2
    version = "15.0.0"
    with open(os.path.join(UNICODE, "ReadMe.txt"), encoding="utf-8") as f:
        m = re.search(r"Version (\d+\.\d+\.\d+)", f.read())
        version = m.group(1) if m else version
    lines = ["// breaktable.cpp - the grapheme cluster break property of each character that has",
             "// one (Unicode %s), written by tools/breaktable.py from Debian's unicode-data:" %
             version,
             "// do not edit.",
             '#include "graphemes.h"', "",
             "const breakrange breakranges[] = {"]
    for a, b, p in merged:
        lines.append("    {0x%04X, 0x%04X, brk%s}," % (a, b, p.replace("_", "").lower()))
    lines += ["};", "const int breakrangecount = sizeof breakranges / sizeof breakranges[0];", ""]
    return "\n".join(lines)


def main():
    text = table()
    if sys.argv[1:] == ["--check"]:
        with open(OUT, encoding="utf-8") as f:
            same = f.read() == text
        print("1 passed, 0 failed" if same else "0 passed, 1 failed: run tools/breaktable.py")
        return 0 if same else 1
    with open(sys.argv[1] if len(sys.argv) > 1 else OUT, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
