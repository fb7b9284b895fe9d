#!/usr/bin/env python3
"""userguide.py - the user's part of README.md, and the genre list, for the release archive.

usage: userguide.py README.md OUTDIR [FILE ...]
       writes OUTDIR/README.md, OUTDIR/README.html, OUTDIR/GENRES.txt and a copy of each
       FILE

The guide is README.md without the developers' set-up commands, the demo and the
developers' part; README.html is the same guide as a page to open in a browser, rendered
by Python-Markdown (Debian's python3-markdown); the genre list is the guide's own table,
one code and name a line. Every file is written with Windows line endings, so that Notepad
shows it as written.
"""
import os
import re
import sys


# The headings the guide is cut at: the user's part begins at the first, and the other
# two parts are left out.
HEADINGS = ("## Quick start", "### What the demo shows", "## For developers")


def guide(text):
    missing = [h for h in HEADINGS if not re.search("^%s$" % re.escape(h), text, re.M)]
    if missing:
        sys.exit("README.md: no heading %s, where the user's guide is cut" %
                 ", ".join('"%s"' % h for h in missing))
    title, rest = text.split("\n\n", 1)
    intro, rest = rest.split("## Quick start", 1)
    first = intro.split("\n\n")[0]  # what tavisk is; the set-up commands follow it
    body = rest.split("## For developers", 1)[0]
    body = re.sub(r"### What the demo shows\n.*?(?=\n## |\Z)", "", body, flags=re.S)
    return "%s\n\n%s\n\n## Quick start%s" % (title, first, body.rstrip() + "\n")


# The page around the rendered guide: its own title, and tables and code set apart.
PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>%s</title>
<style>
body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #999; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
code, pre { font-family: monospace; background: #f2f2f2; }
pre { padding: 0.6em; overflow-x: auto; }
</style>
</head>
<body>
%s
</body>
</html>
"""


def page(markdowntext):
    """The guide as an HTML page."""
    import html
    import markdown
    body = markdown.markdown(markdowntext, extensions=["tables", "fenced_code", "sane_lists"])
    # a bar inside a table cell is written \| in the guide, and stays so in a code span
    body = body.replace("\\|", "|")
    title = markdowntext.split("\n", 1)[0].lstrip("# ").strip()
    return PAGE % (html.escape(title), body)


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
    write(os.path.join(outdir, "README.html"), page(guide(text)))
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
