#!/usr/bin/env python3
"""userguide.py - the user's part of README.md, and the genre list, for the release archive.

usage: userguide.py README.md OUTDIR [FILE ...]
       writes OUTDIR/README.md, OUTDIR/GENRES.txt and a copy of each FILE

The guide is README.md without the developers' set-up commands, the demo and the
developers' part; the genre list is the guide's own table, one code and name a line.
Every file is written with Windows line endings, so that Notepad shows it as written.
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
    if sorted(table) != list(range(192)):
        sys.exit("README.md: the genre table does not hold codes 0 to 191")
    return "".join("%3d  %s\n" % (code, table[code]) for code in range(192))


def main():
    readme, outdir = sys.argv[1:3]
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    os.makedirs(outdir, exist_ok=True)
    write(os.path.join(outdir, "README.md"), guide(text))
    write(os.path.join(outdir, "GENRES.txt"),
          "tavisk genre codes and names (mp3set genre takes either)\n\n" + genres(text))
    for name in sys.argv[3:]:
        with open(name, encoding="utf-8") as f:
            write(os.path.join(outdir, os.path.basename(name)), f.read())


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text.replace("\r\n", "\n").replace("\n", "\r\n"))


if __name__ == "__main__":
    main()
