#!/usr/bin/env python3
"""userguide.py - the user's part of README.md, and the genre list, for the release archive.

usage: userguide.py README.md OUTDIR   writes OUTDIR/README.md and OUTDIR/GENRES.txt

The guide is README.md without the developers' set-up commands, the demo and the
developers' part; the genre list is the guide's own table, one code and name a line.
"""
import os
import re
import sys


def guide(text):
    title, rest = text.split("\n\n", 1)
    intro, rest = rest.split("## What tavisk is for", 1)
    first = intro.split("\n\n")[0]  # what tavisk is; the set-up commands follow it
    body = rest.split("## For developers", 1)[0]
    body = re.sub(r"### What the demo shows\n.*?(?=\n## |\Z)", "", body, flags=re.S)
    return "%s\n\n%s\n\n## What tavisk is for%s" % (title, first, body.rstrip() + "\n")


def genres(text):
    cells = re.findall(r"\| (\d+) \| ([^|]+?) (?=\|)", text)
    table = {int(code): name for code, name in cells}
    if sorted(table) != list(range(149)):
        sys.exit("README.md: the genre table does not hold codes 0 to 148")
    return "".join("%3d  %s\r\n" % (code, table[code]) for code in range(149))


def main():
    readme, outdir = sys.argv[1:3]
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    os.makedirs(outdir, exist_ok=True)
    with open(os.path.join(outdir, "README.md"), "w", encoding="utf-8") as f:
        f.write(guide(text))
    with open(os.path.join(outdir, "GENRES.txt"), "w", encoding="ascii", newline="") as f:
        f.write("tavisk genre codes and names (mp3set genre takes either)\r\n\r\n" + genres(text))


if __name__ == "__main__":
    main()
