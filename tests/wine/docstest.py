"""docstest.py - every example reply in the README, and the sample script's calls, played
through tavisk.dll under wine."""
import os
import re
import shutil
import tempfile
import unittest

import mutagen.id3

import winedll
from winedll import replies, run, winpath

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ROW = re.compile(r"^\| `(\$dll\(tavisk\.dll,(\w+),(.*)\)|/dll -u tavisk\.dll)` \|\s*`?(.*?)`?\s*\|$")


# one wine prefix for the suite
setUpModule, tearDownModule = winedll.start, winedll.stop


class docstest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tavisk-docs-")
        for name in ("song.mp3", "other song.mp3", "tagged.mp3", "blue.mp3", "cover.mp3"):
            winedll.makemp3(os.path.join(self.dir, name))
        with open(os.path.join(self.dir, "notes.txt"), "w") as f:
            f.write("not audio\n")
        # the guide's file with a front cover of 2048 bytes
        tags = mutagen.id3.ID3()
        tags.add(mutagen.id3.APIC(encoding=0, mime="image/jpeg", type=3, desc="",
                                  data=b"\xff\xd8\xff\xe0" + bytes(2044)))
        tags.save(os.path.join(self.dir, "cover.mp3"), v2_version=3)
        # the guide's files with an ID3v2 tag, as mutagen writes one, without an ID3v1
        # block: the one of the first edit, and the one of the save section
        for name, title, genre, track in (("blue.mp3", "Blue in Green", "Jazz", "3"),
                                          ("tagged.mp3", "So What", "(8)", "1/5")):
            tags = mutagen.id3.ID3()
            for frame in (mutagen.id3.TIT2(encoding=1, text=title),
                          mutagen.id3.TPE1(encoding=1, text="Miles Davis"),
                          mutagen.id3.TALB(encoding=1, text="Kind of Blue"),
                          mutagen.id3.TCON(encoding=0, text=genre),
                          mutagen.id3.TRCK(encoding=0, text=track),
                          mutagen.id3.TYER(encoding=0, text="1959")):
                tags.add(frame)
            tags.save(os.path.join(self.dir, name), v2_version=3)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def local(self, text):
        """The README's C:\\music\\ paths, pointed at this test's files."""
        return re.sub(r"C:\\music\\", lambda m: winpath(self.dir) + "\\", text)

    def test_readmeexamples(self):
        with open(os.path.join(ROOT, "README.md")) as f:
            rows = [ROW.match(line) for line in f]
        rows = [r for r in rows if r]
        self.assertGreater(len(rows), 15)
        lines, wanted = [], []
        for r in rows:
            if r.group(1).startswith("/dll -u"):
                lines += [":unloaddll 0", ":free", ":open", ":loaddll"]
            else:
                # a call's ^A is the byte $chr(1) that a script joins in with $+
                lines.append(self.local("%s %s" % (r.group(2), r.group(3))).replace("^A", "\\x{01}"))
                want = self.local(r.group(4)).replace("^A", "\x01")
                # the information line names the DLL that answers: tavisk64.dll too
                want = re.sub(r"^tavisk\.dll ", os.path.basename(winedll.DLL) + " ", want)
                wanted.append((r.group(1), want.encode()))
        got = replies(run(lines))
        self.assertEqual(len(wanted), len(got))
        for (call, want), result in zip(wanted, got):
            self.assertEqual((call, want), (call, result.data))
            self.assertEqual(3, result.rc)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "missing.mp3")))

    def test_everywhyreplyisinthereadme(self):
        # the guide lists every reply of why, each as the DLL gives it
        with open(os.path.join(ROOT, "src", "commands", "failure.cpp")) as f:
            source = f.read()
        table = source[source.index("sentences[] = {"):source.index("};", source.index("sentences[] = {"))]
        sentences = ["".join(re.findall(r'"((?:[^"\\]|\\.)*)"', entry))
                     for entry in re.findall(r'((?:"(?:[^"\\]|\\.)*"\s*)+),', table)]
        self.assertGreater(len(sentences), 25)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for sentence in sentences:
            with self.subTest(sentence):
                self.assertIn("`" + sentence, readme)

    def test_genretable(self):
        with open(os.path.join(ROOT, "README.md")) as f:
            cells = re.findall(r"\| (\d+) \| ([^|]+?) (?=\|)", f.read())
        table = {int(code): name for code, name in cells}
        self.assertEqual(list(range(192)), sorted(table))
        self.assertEqual(winedll.genrenames(), [table[code] for code in range(192)])

    def test_samplescriptcalls(self):
        with open(os.path.join(ROOT, "scripts", "tavisk.mrc")) as f:
            script = "".join(l for l in f if not l.lstrip().startswith(";"))
        procs = set(re.findall(r"\$tavisk\((\w+),", script))
        with open(os.path.join(ROOT, "tests", "wine", "exports.expected")) as f:
            exports = set(re.findall(r"^export \d+ (\w+)$", f.read(), re.M))
        self.assertTrue(procs and procs <= exports, procs)
        keys = re.search(r"\$gettok\(([a-z ]+),\$calc", script).group(1).split()
        # six fields and the album, which may be left out
        self.assertEqual(7, len(keys))
        self.assertEqual("album", keys[-1])
        keys = keys[:6]
        # /mp3retag starts from the file's own tag, or from nothing
        retagbody = script[script.index("alias tavretag {"):script.index("alias mp3retag")]
        start = "if ($chr(1) !isin $tavisk(mp3set,load %f)) noop $tavisk(mp3set,clear)"
        self.assertIn(start, retagbody)
        self.assertLess(retagbody.index(start), retagbody.index("$tavsetone("))

        song = winpath(os.path.join(self.dir, "other song.mp3"))
        missing = winpath(os.path.join(self.dir, "missing.mp3"))
        # /mp3tag and /np before a tag, and on a missing file: the script's test for
        # $chr(1) must see none (it then tells the two apart with $isfile)
        before = run(["mp3read " + song, "mp3read " + missing])
        self.assertTrue(all(b"\x01" not in r.data for r in replies(before)))
        # /mp3retag: one mp3set per field in the script's order, then set; the genre
        # by name, by code, and names the script must refuse (the reply is not the name)
        values = {"title": "E:xpress Yourself", "artist": "Miles Davis", "year": "1959",
                  "track": "3", "genre": "jazz", "comment": "Kind of Blue"}
        fields = ["mp3set %s %s" % (k, values[k]) for k in keys]
        got = winedll.answers(fields + ["mp3set set " + song, "mp3read " + song])
        # a field with a value is never an error, even one that begins with E:
        self.assertEqual([values[k].encode() if k != "genre" else b"Jazz" for k in keys],
                         [got[f].data for f in fields])
        self.assertEqual(b"S:DONE", got["mp3set set " + song].data)
        self.assertEqual([b"E:xpress Yourself", b"Miles Davis", b"NULL", b"Jazz", b"3", b"1959",
                          b"Kind of Blue"], got["mp3read " + song].fields())
        # /mp3field and /mp3folder: load, one field, set; the rest of the tag kept whole
        load = "mp3set load " + song
        got = winedll.answers([load, "mp3set album Kind of Blue", "mp3set set " + song,
                               "mp3read " + song, "mp3set load " + missing, "mp3set why",
                               "mp3set set " + missing, "mp3set why"])
        self.assertEqual(got["mp3read " + song].data.replace(b"Kind of Blue", b"NULL", 1),
                         got[load].data)
        self.assertEqual(b"Kind of Blue", got["mp3read " + song].fields()[2])
        self.assertEqual([b"E:NO_TAG", b"E:FAILURE", b"missing: the file does not exist"],
                         [got[l].data for l in ("mp3set load " + missing, "mp3set set " + missing,
                                                "mp3set why")])
        # no edit leaks into the next file: /mp3field gives A an album; /mp3retag of B,
        # tagged or not, then writes B's own album, or none
        a = os.path.join(self.dir, "a.mp3")
        b = os.path.join(self.dir, "b.mp3")
        c = os.path.join(self.dir, "c.mp3")
        tagged = winedll.v2tag(3, winedll.v2frame(3, b"TALB", b"\0B's album"), padding=100)
        block = winedll.tagblock(b"Song", b"Band", b"B's album", b"2001", b"Fine", 5, 17)
        for path in (a, b):
            with open(path, "wb") as f:
                f.write(tagged + block)
        with open(c, "wb") as f:
            f.write(b"\xff\xfb\x90\x64" + bytes(2000))
        retag = lambda path: (["mp3set load " + winpath(path)] +
                              ([] if path != c else ["mp3set clear"]) + fields +
                              ["mp3set save " + winpath(path), "mp3tags " + winpath(path)])
        got = replies(run(["mp3set load " + winpath(a), "mp3set album Sketches of Spain",
                           "mp3set save " + winpath(a)] + retag(b) + retag(c)))
        # three saves and the clear
        self.assertEqual(4, sum(1 for r in got if r.data == b"S:DONE"))
        btags, ctags = [r.fields() for r in got if r.name == "mp3tags"]
        self.assertEqual(b"B's album", btags[2])
        self.assertEqual(b"NULL", ctags[2])
        # without the clear, C would have B's album from B's load
        for path, album in ((b, block[63:93]), (c, bytes(30))):
            with open(path, "rb") as f:
                self.assertEqual(album, f.read()[-128 + 63:-128 + 93])
        # /mp3retag stops on a track of 0 and on a value missing
        stops = winedll.answers(["mp3set track 0", "mp3set title"])
        self.assertEqual([b"0", b"E:NO_ARGS"], [r.data for r in stops.values()])
        # a genre of the table by code, name or code form; any other as it is
        lines = ["mp3set genre 8", "mp3set genre (8)", "mp3set genre Synthwave",
                 "mp3set genre Blues"]
        genres = winedll.answers(lines)
        self.assertEqual([b"Jazz", b"Jazz", b"Synthwave", b"Blues"],
                         [genres[l].data for l in lines])

    def test_folderrun(self):
        with open(os.path.join(ROOT, "scripts", "tavisk.mrc")) as f:
            script = f.read()
        start = script[script.index("alias tavfolder {"):script.index("alias mp3folder")]
        tick = script[script.index("alias tavfoldertick {"):]
        tick = tick[:tick.index("\n}\n")]
        # the names are found once, into a hidden list that keeps each whole; the files
        # are left to a timer
        self.assertIn("window -hl @tavisk.folder", start)
        self.assertIn("$findfile(%dir,*.mp3,0,1,@tavisk.folder)", start)
        self.assertRegex(start, r"\.timertavisk\.folder -m 0 \d+ tavfoldertick")
        # a tick: one loop, over a bounded number of the listed files, and no search
        per = int(re.search(r"set -ln %last \$calc\(%tavisk\.next \+ (\d+)\)", tick).group(1))
        self.assertLessEqual(per, 8)
        self.assertEqual(1, tick.count("while ("))
        self.assertIn("while (%tavisk.next < %last)", tick)
        self.assertIn("inc %tavisk.next", tick)
        self.assertIn("$tavfolderstep($line(@tavisk.folder,%tavisk.next,1))", tick)
        self.assertNotIn("$findfile", tick)
        # the ticks' calls over a folder: a file with a tag is loaded, read, given the
        # field and saved; one without is loaded and asked why. The pending tag lives on
        # from tick to tick, so one client plays them all
        folder = os.path.join(self.dir, "Kind of  Blue")
        os.mkdir(folder)
        names = ["So  What.mp3", "untagged.mp3"] + ["%d.mp3" % n for n in range(per + 1)]
        tagged = winedll.v2tag(3, winedll.v2frame(3, b"TIT2", b"\0Old") +
                               winedll.v2frame(3, b"TALB", b"\0Kind of Blue"))
        for name in names:
            with open(os.path.join(folder, name), "wb") as f:
                f.write((tagged if name != "untagged.mp3" else b"") + bytes(3000))
        lines, calls = [], []
        for i in range(0, len(names), per):
            before = len(lines)
            for name in names[i:i + per]:
                path = winpath(os.path.join(folder, name))
                lines += ["mp3set load " + path] + (
                    ["mp3set why"] if name == "untagged.mp3" else
                    ["mp3tags " + path, "mp3set artist Miles Davis", "mp3set save " + path])
            calls.append(len(lines) - before)
        self.assertEqual(2, len(calls))
        self.assertTrue(all(n <= 4 * per for n in calls), calls)
        got = replies(run(lines))
        saves = [r.data for r, l in zip(got, lines) if l.startswith("mp3set save")]
        self.assertEqual([b"S:DONE"] * (len(names) - 1), saves)
        self.assertIn(b"notag: the file has no ID3v1 or ID3v2 tag", [r.data for r in got])
        for name in names:
            if name == "untagged.mp3":
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertEqual(bytes(3000), f.read())
                continue
            tags = mutagen.id3.ID3(os.path.join(folder, name))
            self.assertEqual(["Miles Davis"], tags["TPE1"].text)
            self.assertEqual(["Kind of Blue"], tags["TALB"].text)



if __name__ == "__main__":
    unittest.main()
