"""texttest.py - text between a client and the tag, in several ANSI code pages.

Wine takes its ANSI code page from LC_ALL: C.UTF-8 gives 1252, ru_RU.UTF-8
1251, ja_JP.UTF-8 932. Each code page is played with the load record of a
7.x client (UTF-8) and of a 6.x client (the code page itself).
"""
import os
import unittest

import winedll
from winedll import replies, run, runfields, winpath

CODEPAGES = [("C.UTF-8", "cp1252"), ("ru_RU.UTF-8", "cp1251"), ("ja_JP.UTF-8", "cp932")]
CAPACITY = {"title": 30, "artist": 30, "year": 4, "comment": 29}

# Values that each code page holds in part: Latin letters, the euro sign,
# Cyrillic, Japanese, an emoji, and values at and across each capacity.
VALUES = [
    ("title", "Motörhead Café"),
    ("title", "A" * 29 + "é"),
    ("title", "A" + "日本" * 8),
    ("title", "Ж" * 16),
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


def env(lcall):
    e = dict(os.environ)
    e["LC_ALL"] = lcall
    return e


def stored(value, codepage, capacity):
    """What the DLL stores for value from a UTF-8 client: the code page when
    it holds every character, else UTF-8; whole characters up to capacity
    bytes (a comment that does not fit in 29 is cut to 28)."""
    try:
        units = [c.encode(codepage) for c in value]
    except UnicodeEncodeError:
        units = [c.encode("utf-8") for c in value]
    if capacity == 29 and len(b"".join(units)) > 29:
        capacity = 28
    out = b""
    for u in units:
        if len(out) + len(u) > capacity:
            break
        out += u
    return out


def shown(field, codepage):
    """The field as a UTF-8 client gets it back."""
    try:
        text = field.decode("utf-8")
        return text.encode("utf-8")
    except UnicodeDecodeError:
        return field.decode(codepage).encode("utf-8")


def setUpModule():
    winedll.start()


def tearDownModule():
    winedll.stop()


class texttest(winedll.scratchcase):
    def block(self, path):
        return self.read(path)[-128:]

    def fieldof(self, block, key):
        start, width = {"title": (3, 30), "artist": (33, 30), "year": (93, 4),
                        "comment": (97, 29)}[key]
        return block[start:start + width].rstrip(b"\0")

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
        out = run(lines + [":loaddll 7.64", ":unloaddll 0", ":free", ":open", read])
        titles = [r.fields()[0] for r in replies(out)]
        self.assertEqual([want for _, want in records] + [cp], titles)
        self.assertTrue(all(l.endswith("keep=1 unicode=0") for l in out
                            if l.startswith(":loaddll")), out)

    def test_utf8clientineachcodepage(self):
        base = ["mp3set title x", "mp3set artist x", "mp3set year 1", "mp3set comment x",
                "mp3set track 1", "mp3set genre 1"]
        for lcall, codepage in CODEPAGES:
            for key, value in VALUES:
                with self.subTest(codepage=codepage, key=key, value=value):
                    mp3 = self.file("u.mp3", b"\xff" * 200)
                    line = ("mp3set %s %s" % (key, value)).encode("utf-8")
                    kept, done, read = runfields(
                        [line, "mp3set set " + winpath(mp3), "mp3read " + winpath(mp3)],
                        fields=base, start=[":loaddll 7.64"], env=env(lcall))
                    want = stored(value, codepage, CAPACITY[key])
                    self.assertEqual(want, self.fieldof(self.block(mp3), key))
                    self.assertEqual(b"S:DONE", done.data)
                    # the set reply and the read show the stored text as UTF-8
                    self.assertEqual(shown(want, codepage), kept.data)
                    position = {"title": 0, "artist": 1, "year": 5, "comment": 6}[key]
                    self.assertEqual(shown(want, codepage), read.fields()[position])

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
                    self.assertEqual(title, self.fieldof(self.block(mp3), "title"))
                    self.assertEqual(title, read.fields()[0])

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
                holder = winedll.clientprocess([":lock " + winpath(twin)]) if held else None
                try:
                    if holder:
                        self.assertEqual(b":lock ok", self.waitfor(holder, b":lock"))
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
                finally:
                    if holder:
                        holder.stdin.close()
                        holder.wait(timeout=120)
                        holder.stdout.close()
                self.assertEqual(b"\xfe" * 300 + rightblock, self.read(right))
                # appended to once, by the unheld round
                self.assertEqual(b"\xfd" * 300 + rightblock, self.read(twin))

    def waitfor(self, holder, prefix):
        line = b""
        while not line.startswith(prefix):
            line = holder.stdout.readline()
            self.assertTrue(line, "the holder ended early")
        return line.strip()


if __name__ == "__main__":
    unittest.main()
