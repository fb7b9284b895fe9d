#!/usr/bin/env python3
"""breaktable.py - writes src/text/breaktable.cpp, the grapheme cluster break property
of every character that has one, and src/text/assignedtable.cpp, the code points Unicode
has assigned (DerivedAge.txt: every code point that has an age), from the Unicode data
Debian's unicode-data ships.

usage: breaktable.py [OUT [ASSIGNEDOUT]]   (the files of src/text when not given)
       breaktable.py --check    exits 1 if the files in the tree are not what it would write

Hangul syllables (LV, LVT) are left out of the first: graphemes.cpp computes them.
"""
import os
import re
import sys

UNICODE = "/usr/share/unicode"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "src", "text", "breaktable.cpp")
ASSIGNEDOUT = os.path.join(ROOT, "src", "text", "assignedtable.cpp")
PROPS = ["Control", "CR", "LF", "Extend", "ZWJ", "Regional_Indicator", "Prepend",
         "SpacingMark", "L", "V", "T", "Extended_Pictographic"]


def ranges(path, wanted=None):
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, prop = [x.strip() for x in line.split(";")[:2]]
            if wanted is not None and prop not in wanted:
                continue
            a, _, b = cps.partition("..")
            out.append((int(a, 16), int(b or a, 16), prop))
    return out


def unicodeversion():
    version = "15.0.0"
    with open(os.path.join(UNICODE, "ReadMe.txt"), encoding="utf-8") as f:
        m = re.search(r"Version (\d+\.\d+\.\d+)", f.read())
    return m.group(1) if m else version


def assignedtable():
    rows = sorted(ranges(os.path.join(UNICODE, "DerivedAge.txt")))
    merged = []
    for a, b, _ in rows:
        if merged and merged[-1][1] + 1 >= a:
            merged[-1] = (merged[-1][0], max(b, merged[-1][1]))
        else:
            merged.append((a, b))
    lines = ["// assignedtable.cpp - the code points Unicode %s has assigned, in ranges, written by" %
             unicodeversion(),
             "// tools/breaktable.py from Debian's unicode-data (DerivedAge.txt): do not edit.",
             '#include "plausible.h"', "",
             "// a range a line, as the generator writes them", "// clang-format off",
             "const assignedrange assignedranges[] = {"]
    for a, b in merged:
        lines.append("    {0x%04X, 0x%04X}," % (a, b))
    lines += ["};", "// clang-format on",
              "const int assignedrangecount = sizeof assignedranges / sizeof assignedranges[0];",
              ""]
    return "\n".join(lines)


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
    version = unicodeversion()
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
    tables = ((table(), OUT), (assignedtable(), ASSIGNEDOUT))
    if sys.argv[1:] == ["--check"]:
        same = 0
        for text, path in tables:
            with open(path, encoding="utf-8") as f:
                same += f.read() == text
        print("%d passed, %d failed%s" % (same, len(tables) - same,
                                           "" if same == len(tables) else
                                           ": run tools/breaktable.py"))
        return 0 if same == len(tables) else 1
    for i, (text, path) in enumerate(tables):
        with open(sys.argv[1 + i] if len(sys.argv) > 1 + i else path, "w",
                  encoding="utf-8") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
