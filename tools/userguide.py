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


# The page around the rendered guide: its own title, its version, its contents, and tables
# and code set apart. A table scrolls inside its box where the window is narrower than it,
# and a call in a cell never breaks in two.
PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%s</title>
<style>
body { font-family: sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
.version { color: #555; margin-top: -0.5em; }
nav ul { padding-left: 1.2em; }
nav li li { font-size: 0.95em; }
.table { overflow-x: auto; margin: 1em 0; }
table { border-collapse: collapse; }
th, td { border: 1px solid #999; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }
td code { white-space: nowrap; }
code, pre { font-family: monospace; background: #f2f2f2; }
pre { padding: 0.6em; overflow-x: auto; }
</style>
</head>
<body>
%s
</body>
</html>
"""


def version(root):
    """The version CMakeLists.txt gives the project, as the DLLs carry it."""
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(tavisk VERSION (\S+)", f.read(), re.M).group(1)


def contents(tokens):
    """The list of the page's sections, each a link to its heading, the sections of each
    inside its item."""
    import html
    items = "".join('<li><a href="#%s">%s</a>%s</li>' % (t["id"], html.escape(t["name"]),
                                                     contents(t["children"]))
                    for t in tokens)
    return "<ul>%s</ul>" % items if items else ""


def page(markdowntext, release=""):
    """The guide as an HTML page: the title, the version, the contents, the guide."""
    import html
    import markdown
    md = markdown.Markdown(extensions=["tables", "fenced_code", "sane_lists", "toc"])
    body = md.convert(markdowntext)
    # a bar inside a table cell is written \\| in the guide, and stays so in a code span
    body = body.replace("\\|", "|")
    body = body.replace("<table>", '<div class="table"><table>').replace("</table>",
                                                                          "</table></div>")
    title = markdowntext.split("\n", 1)[0].lstrip("# ").strip()
    # the title's heading first, then the version and the contents of its sections
    first, rest = body.split("</h1>", 1)
    sections = md.toc_tokens[0]["children"] if md.toc_tokens else []
    top = '%s</h1>\n<p class="version">Version %s</p>' % (first, html.escape(release))
    nav = '\n<nav id="contents"><h2>Contents</h2>%s</nav>' % contents(sections)
    # the contents after the opening paragraph
    intro, after = rest.split("</p>", 1) if "</p>" in rest else (rest, "")
    return PAGE % (html.escape(title), top + intro + "</p>" + nav + after)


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
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    write(os.path.join(outdir, "README.html"), page(guide(text), version(root)))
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
