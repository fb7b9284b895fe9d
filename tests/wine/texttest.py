"""texttest.py - text between a client and the tag, in several ANSI code pages.

Wine takes its ANSI code page from LC_ALL: C.UTF-8 gives 1252, ru_RU.UTF-8
1251, ja_JP.UTF-8 932. Each code page is played with the load record of a
7.x client (UTF-8) and of a 6.x client (the code page itself). The model here follows
TEXT.md, the statement of the rules, and is written from it, not from the C++.
"""
import contextlib
import os
import re
import unicodedata
import unittest

import winedll
from winedll import FIELDS, answers, replies, run, runfields, winpath

CODEPAGES = [("C.UTF-8", "cp1252"), ("ru_RU.UTF-8", "cp1251"), ("ja_JP.UTF-8", "cp932"),
             ("zh_CN.UTF-8", "cp936"), ("ko_KR.UTF-8", "cp949"), ("zh_TW.UTF-8", "cp950")]
DOUBLEBYTE = ("cp932", "cp936", "cp949", "cp950")
CAPACITY = {name: winedll.LAYOUT[name][1] for name in ("title", "artist", "year", "comment")}

# Values that each code page holds in part: Latin letters, the euro sign,
# Cyrillic, Japanese, an emoji, and values at and across each capacity.
VALUES = [
    ("title", "Motörhead Café"),
    ("title", "A" * 29 + "é"),
    ("title", "A" + "日本" * 8),
    ("title", "Ж" * 16),
    ("title", "é" * 30 + "Ж"),
    ("title", "A" * 29 + "e\u0301"),
    ("title", "Cafe\u0301"),
    ("artist", "Привет, мир"),
    ("artist", "A" * 27 + "😀"),
    ("artist", "Tchaikovsky – Пётр"),
    ("year", "199é"),
    ("year", "19€"),
    ("comment", "€ and ő"),
    ("comment", "日本語のテキスト"),
    ("comment", "B" * 28 + "€"),
    ("comment", "C" * 27 + "ü" * 3),
]

# Text whose code page bytes are also valid UTF-8 of other letters: each must
# read back as sent in its own code page.
ACCIDENTS = {"cp1252": ["Â°C"], "cp1251": ["Ні 2", "Её"], "cp936": ["雪", "夜", "一 (Live)"],
             "cp949": ["짜"], "cp950": ["亄"], "cp932": []}


def env(lcall):
    e = dict(os.environ)
    e["LC_ALL"] = lcall
    return e


def decode(field, codepage, forms):
    """field read in the code page: Python's codec, and wine's forms where it has none."""
    try:
        return field.decode(codepage)
    except UnicodeDecodeError:
        back = {v: k for k, v in forms.items() if v}
        out, i = "", 0
        while i < len(field):
            if field[i] < 0x80:
                out += chr(field[i])
                i += 1
                continue
            for n in (2, 1):
                if field[i:i + n] in back:
                    out += back[field[i:i + n]]
                    i += n
                    break
            else:
                raise
        return out


def beforejudge(field, codepage, forms):
    """The reading the rule takes where the judge finds both alike (TEXT.md): valid UTF-8
    as it is, except in a code page of two-byte characters where it is also code page
    text with a two-byte character, no UTF-8 character from U+0800 on and no Latin word."""
    text = field.decode("utf-8")
    if codepage in DOUBLEBYTE and all(ord(c) < 0x800 for c in text) and not latinword(text):
        try:
            cptext = field.decode(codepage)
        except UnicodeDecodeError:
            return "utf8"
        if any(len(c.encode(codepage)) == 2 for c in cptext):
            return "codepage"
    return "utf8"


# The judge of TEXT.md, written here from its statement, with Python's own Unicode
# names and categories: what a character is to it.
SCRIPTS = {"LATIN": "latin", "GREEK": "greek", "CYRILLIC": "cyrillic", "HEBREW": "hebrew",
           "ARABIC": "arabic", "THAI": "thai", "CJK": "cjk", "HIRAGANA": "cjk",
           "KATAKANA": "cjk", "KATAKANA-HIRAGANA": "cjk", "IDEOGRAPHIC": "cjk",
           "HANGUL": "hangul"}
NEUTRAL = [(0xA0, 0xBF), (0xD7, 0xD7), (0xF7, 0xF7), (0x387, 0x387), (0x2000, 0x20CF),
           (0x2100, 0x24FF), (0x25A0, 0x2BFF), (0x2E00, 0x2E7F), (0x3000, 0x3004),
           (0x3008, 0x3020), (0x3030, 0x303F), (0x309B, 0x309C), (0x30A0, 0x30A0),
           (0x30FB, 0x30FB), (0x3200, 0x33FF), (0x4DC0, 0x4DFF), (0xFE10, 0xFE1F),
           (0xFE30, 0xFE6F), (0xFF01, 0xFF65), (0xFFE0, 0xFFEE), (0x1F000, 0x1FAFF),
           (0x5BE, 0x5BE), (0x5C0, 0x5C0), (0x5C3, 0x5C3), (0x5C6, 0x5C6), (0x5F3, 0x5F4),
           (0x60C, 0x60C), (0x61B, 0x61B), (0x61F, 0x61F), (0x660, 0x66D), (0x6D4, 0x6D4),
           (0x6F0, 0x6F9), (0xE3F, 0xE3F), (0xE4F, 0xE5B)]
ODDLETTERS = [(0x250, 0x2FF), (0x370, 0x385), (0x3CF, 0x3FF), (0x460, 0x48F), (0x492, 0x52F),
              (0x1F00, 0x1FFF)]


def within(c, ranges):
    return any(a <= ord(c) <= b for a, b in ranges)


# the marks that the accented letters of Latin, Greek and Cyrillic decompose to
LETTERMARKS = {m for a, b in ((0xC0, 0x24F), (0x1E00, 0x1EFF), (0x386, 0x3CE), (0x400, 0x45F))
               for c in range(a, b + 1) for m in unicodedata.normalize("NFD", chr(c))[1:]}


def charkind(c):
    """("letter", script), ("mark", script), ("neutral", None) or ("odd", None)."""
    if c < "\x80":
        if c.isalpha():
            return "letter", "latin"
        return ("odd", None) if c < " " or c == "\x7f" else ("neutral", None)
    cat, name = unicodedata.category(c), unicodedata.name(c, "")
    if within(c, NEUTRAL):
        return "neutral", None
    if cat[0] == "M" or name.startswith("VARIATION SELECTOR"):
        for word, script in (("HEBREW", "hebrew"), ("ARABIC", "arabic"), ("THAI", "thai"),
                             ("KATAKANA-HIRAGANA", "cjk"), ("IDEOGRAPHIC", "cjk")):
            if name.startswith(word) or name.startswith("COMBINING " + word):
                return "mark", script
        if name.startswith("VARIATION SELECTOR"):
            return "mark", "any"
        return ("mark", "latin") if c in LETTERMARKS else ("odd", None)
    if name.startswith("HALFWIDTH KATAKANA") or name.startswith("HALFWIDTH HANGUL"):
        return "letter", "halfkana" if "KATAKANA" in name else "hangul"
    if cat[0] == "L" and not within(c, ODDLETTERS):
        script = SCRIPTS.get(name.split(" ")[0])
        if script:
            return "letter", script
    return "odd", None


def casing(c):
    if not ("LATIN" in unicodedata.name(c, "") or "GREEK" in unicodedata.name(c, "") or
            "CYRILLIC" in unicodedata.name(c, "")):
        return 0
    return 1 if c.isupper() else -1 if c.islower() else 0


def judge(chars, rares, own=None):
    """What counts against a reading by each rule of TEXT.md: its odd characters (but a
    spacing modifier the code page holds, where own says so) and strayed marks; its
    script switches, capitals inside words and symbols between letters; and its letters
    of an alphabet in words of two or more of them."""
    # rare two-byte characters count but in a field of one character
    oddity = sum(rares) if len(chars) > 1 else 0
    words = 0
    bicameral, eastern = ("latin", "greek", "cyrillic"), ("cjk", "hangul")
    alphabets = bicameral + ("hebrew", "arabic", "thai")
    groups, word, between = [], [], -1
    for i, c in enumerate(chars):
        kind, script = charkind(c)
        if kind == "letter":
            if between > 0 and script in bicameral:
                words += 1
            between = 0 if script in bicameral else -1
            word.append(c)
            continue
        if kind == "mark":
            base = [charkind(x)[1] for x in word if charkind(x)[0] == "letter"]
            base = base[-1] if base else None
            if not word or (script != "any" and script != base and
                            not (script == "latin" and base in bicameral) and
                            not (script == "cjk" and base == "halfkana")):
                oddity += 1
            if word:
                word.append(c)
            continue
        oddity += kind == "odd" and not (own and own[i])
        if c in "'-\u2019\xb7\u30fb" and word and i + 1 < len(chars) and \
                charkind(chars[i + 1])[0] == "letter":
            continue
        between = between + 1 if between >= 0 and kind == "neutral" and ord(c) > 0xA0 and \
            not 0x2000 <= ord(c) <= 0x200A else -1
        groups.append(word)
        word = []
    groups.append(word)
    wordletters = 0
    for w in groups:
        ls = [c for c in w if charkind(c)[0] == "letter"]
        for x, y in zip(ls, ls[1:]):
            a, b = charkind(x)[1], charkind(y)[1]
            if a != b and not ((a == "latin" and b in eastern) or (b == "latin" and a in eastern)):
                words += 1
        # one hanzi, kana or hangul alone between Latin letters
        kinds = [charkind(c)[1] for c in ls]
        for p, q, r in zip(kinds, kinds[1:], kinds[2:]):
            if p == "latin" and q in eastern and r == "latin":
                words += 1
            if casing(y) == 1 and casing(x) == -1 and y >= "\x80":
                words += 1
        alpha = [c for c in ls if charkind(c)[1] in alphabets and not "\u0671" <= c <= "\u06ff"]
        if len(alpha) >= 2 and (any(charkind(c)[1] != "latin" for c in alpha) or
                                any(c.isascii() for c in alpha)):
            wordletters += len(alpha)
    return oddity, oddity + words, wordletters


def common(pair, codepage):
    """A two-byte character of the code page's everyday set (TEXT.md)."""
    lead, trail = pair
    c = lead << 8 | trail
    if codepage == "cp936":
        return 0xA1 <= lead <= 0xF7 and 0xA1 <= trail <= 0xFE
    if codepage == "cp950":
        return (0x40 <= trail <= 0x7E or 0xA1 <= trail <= 0xFE) and (
            0xA140 <= c <= 0xA3BF or 0xA440 <= c <= 0xC67E or 0xC940 <= c <= 0xF9D5)
    if codepage == "cp932":
        return (0x81 <= lead <= 0x84 or 0x88 <= lead <= 0xEA) and 0x40 <= trail <= 0xFC and \
            trail != 0x7F
    return 0xA1 <= lead <= 0xFE and 0xA1 <= trail <= 0xFE


def cpchars(field, codepage, forms):
    """The field's characters in the code page, and for each whether it is a rare one."""
    back = {v: k for k, v in forms.items() if v}
    chars, rares, i = [], [], 0
    while i < len(field):
        for n in ((2, 1) if codepage in DOUBLEBYTE and field[i] >= 0x80 else (1,)):
            chunk = field[i:i + n]
            if len(chunk) < n:
                continue
            try:
                ch = chunk.decode(codepage)
            except UnicodeDecodeError:
                ch = back.get(chunk, chr(chunk[0]) if n == 1 and codepage not in DOUBLEBYTE
                              else None)
            if ch is not None and len(ch) == 1:
                chars.append(ch)
                rares.append(n == 2 and not common(chunk, codepage))
                i += n
                break
        else:
            chars.append("\ufffd")
            # a lead byte the field ends on is a character cut short
            rares.append(codepage in DOUBLEBYTE and i == len(field) - 1)
            i += 1
    return chars, rares


_ownwords = {}


def ownwordsof(codepage):
    """The code page's own words that win a tie (src/text/ownwordtable.cpp)."""
    if not _ownwords:
        import sys
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                        "tools"))
        import ownwords
        _ownwords.update(ownwords.load())
    return _ownwords.get(codepage, set())


def madeofownwords(field, words):
    """True if each word of the field that holds a byte past ASCII (a run of such bytes
    and ASCII letters) is one of words, and one does."""
    runs = [r for r in re.findall(rb"[A-Za-z\x80-\xff]+", field) if max(r) >= 0x80]
    return bool(runs) and all(r in words for r in runs)


def shown(field, codepage, forms, ownwords=None):
    """The field as a UTF-8 client gets it back (TEXT.md): a field that is not valid UTF-8
    from the code page; a valid one, in a one-byte code page, as UTF-8 unless its UTF-8
    reading has more odd characters and strayed marks; in a code page of two-byte
    characters in the reading the judge finds less against, then the one with more
    letters in words of an alphabet, then as the rule of 1.2.0."""
    try:
        text = field.decode("utf-8")
    except UnicodeDecodeError:
        return decode(field, codepage, forms).encode("utf-8")
    if text.isascii():
        return field
    cchars, rares = cpchars(field, codepage, forms)
    # a character the code page holds is none of the odd ones there
    own = [c >= "\x80" and bool(forms.get(c)) for c in text]
    (du, iu, wu), (dc, ic, wc) = judge(list(text), [False] * len(text), own), judge(cchars, rares)
    words = ownwordsof(codepage) if ownwords is None else ownwords
    if codepage not in DOUBLEBYTE:
        if du == dc and madeofownwords(field, words):
            return "".join(cchars).encode("utf-8")
        return field if du <= dc else "".join(cchars).encode("utf-8")
    if iu != ic:
        return field if iu < ic else "".join(cchars).encode("utf-8")
    if madeofownwords(field, words):
        return "".join(cchars).encode("utf-8")
    if wu != wc:
        return field if wu > wc else "".join(cchars).encode("utf-8")
    if beforejudge(field, codepage, forms) == "utf8":
        return field
    return field.decode(codepage).encode("utf-8")


def latinword(text):
    """Latin letters past ASCII only, one of them beside an ASCII letter."""
    high = [i for i, c in enumerate(text) if c >= "\x80"]
    if not high or any(not ("\xc0" <= text[i] <= "\u024f") or text[i] in "\xd7\xf7"
                       for i in high):
        return False
    return any((i > 0 and text[i - 1].isascii() and text[i - 1].isalpha()) or
               (i + 1 < len(text) and text[i + 1].isascii() and text[i + 1].isalpha())
               for i in high)


def cut(value, form, capacity, most=None):
    """The characters of value (most of them at most) that have a form and fit in
    capacity bytes, never a letter without the combining marks after it; and their
    bytes."""
    forms = []
    for ch in value[:most]:
        b = form(ch)
        if b is None or sum(map(len, forms)) + len(b) > capacity:
            break
        forms.append(b)
    k = len(forms)
    while 0 < k < len(value) and unicodedata.combining(value[k]):
        k -= 1
    return value[:k], b"".join(forms[:k])


def stored(value, codepage, capacity, forms):
    """What the DLL stores for value from a UTF-8 client: cut in the code page and as
    UTF-8, the one that keeps more (the code page on a tie) if it reads back as the
    characters kept; else the longest prefix that reads back in either form; a comment
    that does not fit in 29 bytes is cut to 28."""
    def cpform(ch):
        return ch.encode() if ch < "\x80" else forms[ch]

    def utf8form(ch):
        return ch.encode("utf-8")

    def choose(cap):
        most = max(len(cut(value, cpform, cap)[0]), len(cut(value, utf8form, cap)[0]))
        for k in range(most, 0, -1):
            for form in (cpform, utf8form):
                c = cut(value, form, cap, k)
                if len(c[0]) == k and shown(c[1], codepage, forms) == c[0].encode("utf-8"):
                    return c[1], k == len(value)
        return b"", not value
    data, whole = choose(capacity)
    if capacity == 29 and not whole:
        data, whole = choose(28)
    return data


# one wine prefix for the suite
setUpModule, tearDownModule = winedll.start, winedll.stop


class texttest(winedll.scratchcase):
    def block(self, path):
        return self.read(path)[-128:]


    def test_lcallpicksthecodepage(self):
        # the premise of every other test here
        for lcall, codepage in CODEPAGES:
            with self.subTest(codepage):
                self.assertIn(":acp " + codepage[2:], run([":acp"], env=env(lcall)))

    def test_loadrecordtellshowtheclientspeaks(self):
        # 7.0 and later speak UTF-8; older clients, a null record and no LoadDll at all,
        # the code page. clientsim puts each record against a page that cannot be read,
        # as long as that client makes it: 12 bytes before 7.0, mBeta from 7.51, mBytes
        # (twice the real buffer) from 7.64. 5.8 to 6.2 report a major of 0, or 6.1 as 6.01.
        mp3 = self.file("r.mp3", b"\xff" * 200 + winedll.tagblock(b"Caf\xe9"))
        read = "mp3read " + winpath(mp3)
        utf8, cp = "Café".encode("utf-8"), "Café".encode("cp1252")
        records = [("7.64", utf8), ("7.83", utf8), ("7.85", utf8), ("7.51", utf8),
                   ("7.0", utf8), ("6.35", cp), ("6.01", cp), ("0.0", cp), ("0.58", cp),
                   ("5.91", cp), ("null", cp)]
        lines = []
        for version, _ in records:
            lines += [":loaddll " + version, read]
        # a record that offers UTF-16 (mUnicode TRUE) is answered FALSE: UTF-8 it is
        out = run(lines + [":loaddll 7.64u", read, ":loaddll 7.64", ":unloaddll 0", ":free",
                           ":open", read])
        titles = [r.fields()[0] for r in replies(out)]
        self.assertEqual([want for _, want in records] + [utf8, cp], titles)
        self.assertTrue(all(l.endswith("keep=1 unicode=0") for l in out
                            if l.startswith(":loaddll")), out)

    def test_utf8clientineachcodepage(self):
        base = ["mp3set title x", "mp3set artist x", "mp3set year 1", "mp3set comment x",
                "mp3set track 1", "mp3set genre 1"]
        position = {"title": 0, "artist": 1, "year": 5, "comment": 6}
        for lcall, codepage in CODEPAGES:
            cases = VALUES + [("title", v) for v in ACCIDENTS[codepage]]
            lines, files = [], []
            for i, (key, value) in enumerate(cases):
                files.append(self.file("u%d.mp3" % i, b"\xff" * 200))
                lines += [("mp3set %s %s" % (key, value)).encode("utf-8"),
                          "mp3set set " + winpath(files[-1]), "mp3read " + winpath(files[-1])]
            got = answers([":loaddll 7.64"] + list(base) + lines, env=env(lcall))
            # the model stores what the system's tables hold
            forms = winedll.codepageforms([v for _, v in cases], env(lcall))
            for i, (key, value) in enumerate(cases):
                with self.subTest(codepage=codepage, key=key, value=value):
                    kept, done, read = (got[lines[3 * i]], got[lines[3 * i + 1]],
                                        got[lines[3 * i + 2]])
                    want = stored(value, codepage, CAPACITY[key], forms)
                    self.assertEqual(want, winedll.fieldof(self.block(files[i]), key))
                    self.assertEqual(b"S:DONE", done.data)
                    # the set reply and the read show the stored text as UTF-8, NULL
                    # where no part of it could be stored
                    self.assertEqual(shown(want, codepage, forms) or b"NULL", kept.data)
                    self.assertEqual(shown(want, codepage, forms) or b"NULL",
                                     read.fields()[position[key]])
            for value in ACCIDENTS[codepage]:
                with self.subTest(codepage=codepage, accident=value):
                    i = cases.index(("title", value))
                    self.assertEqual(value.encode("utf-8"), got[lines[3 * i + 2]].fields()[0])

    def test_windowstaggerfieldsineachcodepage(self):
        # a field a Windows tagger stored in the code page reads as its letters, also
        # where its bytes are valid UTF-8 of others
        for lcall, codepage in CODEPAGES[3:]:
            with self.subTest(codepage=codepage):
                texts = ACCIDENTS[codepage]
                files = [self.file("w%d.mp3" % i, b"\xff" * 200 + winedll.tagblock(
                    t.encode(codepage))) for i, t in enumerate(texts)]
                # and a UTF-8 tagger's Latin words read as themselves, though their
                # bytes are two-byte characters of the code page too
                latin = ["Café Crème", "Motörhead", "Sigur Rós"]
                files += [self.file("l%d.mp3" % i, b"\xff" * 200 + winedll.tagblock(
                    t.encode("utf-8"))) for i, t in enumerate(latin)]
                got = replies(run(["mp3read " + winpath(f) for f in files], env=env(lcall)))
                self.assertEqual([t.encode("utf-8") for t in texts + latin],
                                 [r.fields()[0] for r in got])

    def test_codepageclientineachcodepage(self):
        # a 6.x client sends the code page's own bytes, and gets them back
        for lcall, codepage in CODEPAGES:
            for version in ("6.35", None):  # None: LoadDll never called
                with self.subTest(codepage=codepage, version=version):
                    title = "Café".encode("cp1252") if codepage == "cp1252" else (
                        "Привет".encode("cp1251") if codepage == "cp1251" else
                        "日本語".encode("cp932"))
                    mp3 = self.file("c.mp3", b"\xff" * 200)
                    start = [":loaddll " + version] if version else [":unloaddll 0", ":free",
                                                                     ":open"]
                    kept, done, read = runfields(
                        [b"mp3set title " + title, "mp3set set " + winpath(mp3),
                         "mp3read " + winpath(mp3)], start=start, env=env(lcall))
                    self.assertEqual(title, kept.data)
                    self.assertEqual(b"S:DONE", done.data)
                    self.assertEqual(title, winedll.fieldof(self.block(mp3), "title"))
                    self.assertEqual(title, read.fields()[0])

    def test_codepageclientcutwherecharactersend(self):
        # a 6.x client's long value in a code page of two-byte characters keeps whole
        # characters only, the comment's 29/28 rule included
        letters = {"cp932": "日", "cp936": "中", "cp949": "한", "cp950": "書"}
        for lcall, codepage in CODEPAGES:
            if codepage not in DOUBLEBYTE:
                continue
            two = letters[codepage].encode(codepage)
            self.assertEqual(2, len(two))
            # the field, what is sent, what is stored and replied
            cases = [("title", b"A" + two * 15, b"A" + two * 14),
                     ("title", two * 15, two * 15),
                     ("title", two * 16, two * 15),
                     ("artist", b"AB" + two * 15, b"AB" + two * 14),
                     ("comment", b"A" + two * 14, b"A" + two * 14),
                     ("comment", b"AB" + two * 14, b"AB" + two * 13)]
            lines, files = [], []
            for i, (key, sent, _) in enumerate(cases):
                files.append(self.file("k%d.mp3" % i, b"\xff" * 200))
                lines += [b"mp3set %s %s" % (key.encode(), sent), "mp3set set " + winpath(files[-1])]
            got = answers([":loaddll 6.35"] + FIELDS + lines, env=env(lcall))
            for i, (key, sent, want) in enumerate(cases):
                with self.subTest(codepage=codepage, key=key, sent=len(sent)):
                    self.assertEqual(want, got[lines[2 * i]].data)
                    self.assertEqual(b"S:DONE", got[lines[2 * i + 1]].data)
                    self.assertEqual(want, winedll.fieldof(self.block(files[i]), key))

    def test_readingsasthewritermeantthem(self):
        # fields whose bytes two readings explain: each shows as its writer meant it
        nfd = unicodedata.normalize("NFD", "Café")
        cases = [
            ("pl_PL.UTF-8", "cp1250", "NACISNĘŁAM".encode("cp1250"), "NACISNĘŁAM"),
            ("pl_PL.UTF-8", "cp1250", "Klášťov".encode("cp1250"), "Klášťov"),
            ("ru_RU.UTF-8", "cp1251", "Ні 2".encode("cp1251"), "Ні 2"),
            ("th_TH.UTF-8", "cp874", "แคป".encode("cp874"), "แคป"),
            ("zh_CN.UTF-8", "cp936", "cos'è".encode(), "cos'è"),
            ("zh_CN.UTF-8", "cp936", "Привет".encode(), "Привет"),
            ("zh_CN.UTF-8", "cp936", nfd.encode(), nfd),
            ("ja_JP.UTF-8", "cp932", "đô".encode(), "đô"),
            # from the measurement's failures, a row for each family
            ("pl_PL.UTF-8", "cp1250", "NIEROZRÓŻNIENIE".encode("cp1250"), "NIEROZRÓŻNIENIE"),
            ("pl_PL.UTF-8", "cp1250", "TĚŽKAT".encode("cp1250"), "TĚŽKAT"),
            ("pl_PL.UTF-8", "cp1250", "ČESKÝ".encode(), "ČESKÝ"),
            ("ja_JP.UTF-8", "cp932", "dégoûteraient".encode(), "dégoûteraient"),
            ("ko_KR.UTF-8", "cp949", "탁탁".encode("cp949"), "탁탁"),
            ("zh_TW.UTF-8", "cp950", "ố".encode(), "ố"),
            ("zh_CN.UTF-8", "cp936", "два".encode(), "два"),
            # bytes no writer of the code page could have stored: UTF-8 alone reads them
            ("ko_KR.UTF-8", "cp949", "в споpе".encode(), "в споpе"),
            ("zh_TW.UTF-8", "cp950", "в споpе".encode(), "в споpе"),
            ("ko_KR.UTF-8", "cp949", "祭군".encode(), "祭군"),
            ("ja_JP.UTF-8", "cp932", "│2303│查".encode(), "│2303│查"),
            # a hangul syllable inside a Polish word is no reading of it
            ("pl_PL.UTF-8", "cp1250", "ciemiężąc".encode("cp1250"), "ciemiężąc"),
            # a spacing modifier the code page holds, as UTF-8: its users' sign, not the
            # two letters of its bytes ("Ë†" in 1252)
            ("C.UTF-8", "cp1252", "ˆ".encode(), "ˆ"),
            ("pl_PL.UTF-8", "cp1250", "˝".encode(), "˝"),
            ("lt_LT.UTF-8", "cp1257", "Ė˙".encode(), "Ė˙"),
            # and what read right before still does: short and mixed titles above all,
            # which no rule may take for less than a title
            ("C.UTF-8", "cp1252", "Café".encode(), "Café"),
            ("C.UTF-8", "cp1252", "Café".encode("cp1252"), "Café"),
            ("zh_CN.UTF-8", "cp936", "雪".encode("cp936"), "雪"),
            ("ko_KR.UTF-8", "cp949", "짜".encode("cp949"), "짜"),
            ("ru_RU.UTF-8", "cp1251", "Я".encode(), "Я"),
            ("C.UTF-8", "cp1252", "ß".encode(), "ß"),
            ("el_GR.UTF-8", "cp1253", "θ".encode(), "θ"),
            ("he_IL.UTF-8", "cp1255", "€".encode(), "€"),
            ("th_TH.UTF-8", "cp874", "–".encode(), "–"),
            ("C.UTF-8", "cp1252", "QQ群".encode(), "QQ群"),
            ("C.UTF-8", "cp1252", "一 (Live)".encode(), "一 (Live)"),
            ("zh_CN.UTF-8", "cp936", "T台".encode("cp936"), "T台"),
            ("zh_CN.UTF-8", "cp936", "IT业".encode("cp936"), "IT业"),
            ("zh_CN.UTF-8", "cp936", "诜诜".encode("cp936"), "诜诜"),
            ("ko_KR.UTF-8", "cp949", "QQ號".encode(), "QQ號"),
            ("zh_TW.UTF-8", "cp950", "MV版".encode(), "MV版"),
            ("zh_TW.UTF-8", "cp950", "维C".encode(), "维C"),
            ("ja_JP.UTF-8", "cp932", "á".encode(), "á"),
            ("ja_JP.UTF-8", "cp932", "©".encode(), "©"),
            ("ja_JP.UTF-8", "cp932", "Ⅱ".encode(), "Ⅱ"),
            ("ja_JP.UTF-8", "cp932", "10 ó".encode(), "10 ó"),
        ]
        for lcall, codepage, field, want in cases:
            with self.subTest(codepage=codepage, text=want):
                mp3 = self.file("r.mp3", b"\xff" * 200 + winedll.tagblock(field))
                got, = replies(run(["mp3read " + winpath(mp3)], env=env(lcall)))
                self.assertEqual(want.encode(), got.fields()[0])

    def test_ambiguouspairsgotheownwords(self):
        # bytes that are a title either way, the evidence even: words of the code page's
        # own languages are read so (TEXT.md), and the rest as 1.2.0 read them, for a
        # letter or a sign alone is a title in any code page
        cases = [("ru_RU.UTF-8", "Её".encode("cp1251"), "Её"),
                 ("ru_RU.UTF-8", "Гі".encode("cp1251"), "Гі"),
                 ("ru_RU.UTF-8", "ВІ".encode("cp1251"), "²"),
                 ("ja_JP.UTF-8", "ﾐｽ".encode("cp932"), "ﾐｽ"),
                 ("th_TH.UTF-8", "ลง".encode("cp874"), "ลง"),
                 ("th_TH.UTF-8", "รบ 2".encode("cp874"), "รบ 2"),
                 ("th_TH.UTF-8", "ยฉ".encode("cp874"), "©"),
                 ("zh_CN.UTF-8", "泄泻".encode("cp936"), "泄泻"),
                 ("zh_CN.UTF-8", "Привет".encode(), "Привет"),
                 ("pl_PL.UTF-8", "ZMYKNÚŤ".encode("cp1250"), "ZMYKNÚŤ"),
                 ("zh_TW.UTF-8", "lo í".encode(), "lo 穩"),
                 ("zh_CN.UTF-8", "©".encode(), "漏"),
                 ("zh_CN.UTF-8", "ي".encode(), "賷")]
        for lcall, field, want in cases:
            with self.subTest(field=field, lcall=lcall):
                mp3 = self.file("a.mp3", b"\xff" * 200 + winedll.tagblock(field))
                got, = replies(run(["mp3read " + winpath(mp3)], env=env(lcall)))
                self.assertEqual(want.encode(), got.fields()[0])

    def test_ownwritesreadbackwhole(self):
        # what a 7.x client sends is stored whole where one of the two forms holds it,
        # and reads back as sent
        cases = [("zh_CN.UTF-8", "שלום"), ("zh_CN.UTF-8", "Ελλάδα"),
                 ("zh_CN.UTF-8", unicodedata.normalize("NFD", "Café")), ("ja_JP.UTF-8", "đô"),
                 ("zh_CN.UTF-8", "Бізнес"), ("ko_KR.UTF-8", "Tout à coup"),
                 ("ko_KR.UTF-8", "¿Cómo he podido soportarlo"), ("zh_TW.UTF-8", "¡Ay qué poco")]
        for lcall, text in cases:
            with self.subTest(lcall=lcall, text=text):
                mp3 = self.file("w.mp3", b"\xff" * 200)
                kept, done, read = runfields(["mp3set title " + text, "mp3set set " + winpath(mp3),
                                              "mp3read " + winpath(mp3)],
                                             start=[":loaddll 7.64"], env=env(lcall))
                self.assertEqual([text.encode(), b"S:DONE", text.encode()],
                                 [kept.data, done.data, read.fields()[0]])

    def test_twinnames(self):
        # "Ã©.mp3" is how a broken unzip names "é.mp3"; both lie in one folder
        right = self.file("é.mp3", b"\xfe" * 300 + winedll.SONGBLOCK)
        twin = self.file("Ã©.mp3", b"\xfd" * 300)
        utf8 = (winpath(self.dir) + "\\é.mp3").encode("utf-8")
        cp = (winpath(self.dir) + "\\é.mp3").encode("cp1252")
        fields = ["mp3set title Right"] + winedll.FIELDS[1:]
        rightblock = winedll.tagblock(b"Right", b"Band", b"", b"2001", b"Fine", 5, 17)
        for held in (False, True):  # held: a player has the twin open without sharing
            with self.subTest(held=held):
                with winedll.holding(":lock", twin) if held else contextlib.nullcontext():
                    # a UTF-8 client names é.mp3 and only é.mp3
                    done, read = runfields([b"mp3set set " + utf8, b"mp3read " + utf8],
                                           fields=fields, start=[":loaddll 7.64"])
                    self.assertEqual(b"S:DONE", done.data)
                    self.assertEqual(b"Right", read.fields()[0])
                    # a 6.x client's bytes C3 A9 are the twin's name in its code page:
                    # written when it can be, a failure when held, never the other file
                    done, = runfields([b"mp3set set " + utf8], fields=fields,
                                      start=[":loaddll 6.35"])
                    self.assertEqual(b"E:FAILURE" if held else b"S:DONE", done.data)
                    # and the 6.x client's own é names é.mp3
                    read, = runfields([b"mp3read " + cp], fields=(), start=[":loaddll 6.35"])
                    self.assertEqual(b"Right", read.fields()[0])
                self.assertEqual(b"\xfe" * 300 + rightblock, self.read(right))
                # appended to once, by the unheld round
                self.assertEqual(b"\xfd" * 300 + rightblock, self.read(twin))


if __name__ == "__main__":
    unittest.main()
