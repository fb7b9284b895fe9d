#!/usr/bin/env python3
"""ownwords.py - writes src/text/ownwordtable.cpp: for each code page, the words of its own
languages (from Debian's word lists) whose bytes in the code page are valid UTF-8 as well,
and which the judge's evidence cannot tell from their UTF-8 reading (`Её` in 1251, UTF-8
`Ÿ`; `ลง` in 874, UTF-8 `ŧ`; `ﾐｽ` in 932, UTF-8 `н`). Where a field is made of such words,
its reading in the code page wins the tie (TEXT.md).

usage: ownwords.py [OUT]      (src/text/ownwordtable.cpp when not given)
       ownwords.py --check    exits 1 if the file in the tree is not what it would write

A word is taken as it is, in small letters, in capitals and with its first letter a
capital; words holding ASCII other than letters (digits, hyphens, spaces) are left out,
for the reader splits a field into words there. The judge's evidence is the model of
tests/wine/texttest.py, which follows TEXT.md.
"""
import os
import re
import sys
import unicodedata

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "src", "text", "ownwordtable.cpp")
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))
sys.path.insert(0, os.path.join(ROOT, "client"))

import textmeasure as tm  # noqa: E402  the word lists, as the measurement reads them
from texttest import DOUBLEBYTE, cpchars, judge, shown  # noqa: E402  the rules' model


def sources():
    """Each code page and the words of its own languages."""
    return [
        ("cp1250", lambda: (tm.dictionary("pl_PL", "iso8859-2") + tm.dictionary("cs_CZ") +
                            tm.dictionary("sk_SK"))),
        ("cp1251", lambda: tm.russian() + tm.ukrainian()),
        ("cp1252", lambda: tm.french() + tm.german()),
        ("cp1253", lambda: tm.dictionary("el_GR", "iso8859-7")),
        ("cp1254", lambda: tm.dictionary("tr_TR")),
        ("cp1255", lambda: tm.dictionary("he_IL")),
        ("cp1256", lambda: tm.dictionary("ar")),
        ("cp1257", lambda: tm.dictionary("lt_LT", "iso8859-13") + tm.dictionary("lv_LV")),
        ("cp1258", lambda: [unicodedata.normalize("NFD", w) for w in tm.dictionary("vi_VN")]),
        ("cp874", lambda: tm.dictionary("th_TH")),
        ("cp932", lambda: tm.japanese() + tm.halfwidth()),
        ("cp936", lambda: tm.chinese()),
        ("cp949", lambda: tm.korean()),
        ("cp950", lambda: tm.traditional(tm.chinese())),
    ]


def forms(text, codepage):
    out = {}
    for ch in set(text):
        if ch >= "\x80":
            try:
                out[ch] = ch.encode(codepage)
            except UnicodeEncodeError:
                out[ch] = None
    return out


def tie(field, codepage):
    """True if the judge's evidence does not tell the field's two readings apart, and the
    rule without these words reads it as UTF-8."""
    u = field.decode("utf-8")
    f = forms(u, codepage)
    f.update(forms(field.decode(codepage), codepage))
    if shown(field, codepage, f, ownwords=set()) != field:
        return False
    cchars, rares = cpchars(field, codepage, f)
    own = [c >= "\x80" and bool(f.get(c)) for c in u]
    (du, iu, _), (dc, ic, _) = judge(list(u), [False] * len(u), own), judge(cchars, rares)
    return du == dc if codepage not in DOUBLEBYTE else iu == ic


def words(codepage, lister):
    out = set()
    for w in lister():
        if not w or re.search(r"[\x00-\x40\x5b-\x60\x7b-\x7f]", w):
            continue
        for v in {w, w.lower(), w.upper(), w[:1].upper() + w[1:]}:
            try:
                b = v.encode(codepage)
            except UnicodeEncodeError:
                continue
            if max(b) < 0x80 or len(b) > 30:
                continue
            try:
                b.decode("utf-8")
            except UnicodeDecodeError:
                continue
            if tie(b, codepage):
                out.add(b)
    return sorted(out)


def cstring(b):
    # a hex escape takes every hex digit after it: a letter after one stands apart
    out, prev = "", False
    for c in b:
        if c >= 0x80:
            out += "\\x%02X" % c
            prev = True
        else:
            ch = chr(c)
            out += ('" "' if prev and ch in "0123456789abcdefABCDEF" else "") + ch
            prev = False
    return '"%s"' % out


def render():
    lines = ["// ownwordtable.cpp - written by tools/ownwords.py from Debian's word lists; do not"
             " edit",
             "// The words of each code page's own languages whose bytes are valid UTF-8 too, and",
             "// that the judge's evidence does not tell from their UTF-8 reading, in the order",
             "// of their bytes.",
             '#include "ownwords.h"', "", "// clang-format off"]
    lists = []
    for codepage, lister in sources():
        ws = words(codepage, lister)
        if not ws:
            continue
        name = "words%s" % codepage[2:]
        lines.append("static const char *const %s[] = {" % name)
        lines += ["    %s," % cstring(b) for b in ws]
        lines.append("};")
        lists.append("    {%s, %s, %d}," % (codepage[2:], name, len(ws)))
    lines += ["", "const ownwordlist ownwordlists[] = {"] + lists + ["};",
              "const int ownwordlistcount = %d;" % len(lists), "// clang-format on", ""]
    return "\n".join(lines)


def load(path=OUT):
    """The table in the tree: code page name to its set of words' bytes."""
    out, current = {}, None
    with open(path, encoding="ascii") as f:
        for line in f:
            m = re.match(r"static const char \*const words(\d+)\[\]", line)
            if m:
                current = out.setdefault("cp" + m.group(1), set())
                continue
            if current is not None and line.startswith('    "'):
                body = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', line))
                current.add(re.sub(r"\\x([0-9A-F]{2})", lambda m: chr(int(m.group(1), 16)),
                                   body).encode("latin-1"))
            elif line.startswith("};"):
                current = None
    return out


def main():
    text = render()
    if sys.argv[1:] == ["--check"]:
        with open(OUT, encoding="ascii") as f:
            if f.read() != text:
                print("src/text/ownwordtable.cpp is not what tools/ownwords.py writes",
                      file=sys.stderr)
                sys.exit(1)
        return
    with open(sys.argv[1] if len(sys.argv) > 1 else OUT, "w", encoding="ascii") as f:
        f.write(text)


if __name__ == "__main__":
    main()
