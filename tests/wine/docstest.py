"""docstest.py - every example reply in the README, and the sample script's calls, played
through tavisk.dll under wine."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import mutagen.flac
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

        # the guide's FLAC file, a second of tone that ffmpeg encodes, tagged by mutagen
        flacpath = os.path.join(self.dir, "song.flac")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=1", "-map_metadata", "-1", "-c:a", "flac",
                        flacpath], check=True)
        f = mutagen.flac.FLAC(flacpath)
        for name, value in (("title", "Blue in Green"), ("artist", ["Miles Davis", "Bill Evans"]),
                            ("album", "Kind of Blue"), ("genre", "Jazz"), ("tracknumber", "3"),
                            ("date", "2004-05-12"), ("albumartist", "Various Artists"),
                            ("discnumber", "1/2")):
            f[name] = value
        f.save()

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
        keys = re.search(r"set -ln %key \$gettok\(([a-z ]+),\$calc", script).group(1).split()
        # six fields and the album, which may be left out
        self.assertEqual(7, len(keys))
        self.assertEqual("album", keys[-1])
        keys = keys[:6]
        # every edit of the script is one mp3edit: the kept fields of mp3set are never
        # used, so no edit mixes with another (a dialog open while a folder tick runs)
        self.assertNotIn("mp3set,load", script)
        self.assertNotIn("mp3set,save", script)
        self.assertNotIn("mp3set,set", script)
        self.assertTrue(all("mp3set,why" in line for line in script.splitlines()
                            if "$tavisk(mp3set," in line))
        for body in ("alias tavretag {", "alias -l tavfieldset {", "alias tavretagask {"):
            part = script[script.index(body):]
            part = part[:part.index("\n}\n")]
            self.assertTrue("$tavisk(mp3edit," in part or "$tavapply(" in part, body)
        apply = script[script.index("alias -l tavapply {"):]
        apply = apply[:apply.index("\n}\n")]
        # the offer to write the block takes the same edit, whole, with set
        self.assertIn("$tavisk(mp3edit,%edit $+ $chr(1) $+ save)", apply)
        self.assertIn("$tavisk(mp3edit,%edit $+ $chr(1) $+ set)", apply)
        # the Retag menu sends only the boxes the user changed
        ask = script[script.index("alias tavretagask {"):]
        ask = ask[:ask.index("\n}\n")]
        self.assertIn("if (%v !== %now) {", ask)
        # a field's name in any case; a value checked once before a folder run
        self.assertIn("set -ln %key $lower($gettok($1-,2,124))", script)
        folder = script[script.index("alias tavfolder {"):script.index("alias mp3folder")]
        self.assertLess(folder.index("$tavvalue("), folder.index("$findfile("))
        # the menus wherever a user right-clicks
        self.assertIn("menu channel,query,status,nicklist {", script)

        song = winpath(os.path.join(self.dir, "other song.mp3"))
        missing = winpath(os.path.join(self.dir, "missing.mp3"))
        # /mp3tag and /np before a tag, and on a missing file: the script's test for
        # $chr(1) must see none (it then tells the two apart with $isfile)
        before = run(["mp3read " + song, "mp3read " + missing])
        self.assertTrue(all(b"\x01" not in r.data for r in replies(before)))
        # /mp3retag: one mp3edit with a line per field in the script's order; the genre
        # by name, by code
        values = {"title": "E:xpress Yourself", "artist": "Miles Davis", "year": "1959",
                  "track": "3", "genre": "jazz", "comment": "Kind of Blue"}
        edit = "\\x{01}".join(["mp3edit " + song] + ["%s %s" % (k, values[k]) for k in keys])
        got = replies(run([edit + "\\x{01}save", "mp3read " + song]))
        self.assertEqual(b"S:DONE", got[0].data)
        self.assertEqual([b"E:xpress Yourself", b"Miles Davis", b"NULL", b"Jazz", b"3", b"1959",
                          b"Kind of Blue"], got[1].fields())
        # /mp3field and /mp3folder: mp3tags, then one mp3edit of the field; the rest of the
        # tag kept whole; a missing file fails, with its reason, never as one without a tag
        got = replies(run(["mp3tags " + song,
                           "mp3edit " + song + "\\x{01}album Kind of Blue\\x{01}save",
                           "mp3read " + song, "mp3tags " + missing, "mp3set why",
                           "mp3edit " + missing + "\\x{01}album X\\x{01}save"]))
        self.assertEqual(b"S:DONE", got[1].data)
        self.assertEqual(b"Kind of Blue", got[2].fields()[2])
        self.assertEqual(b"E:xpress Yourself", got[2].fields()[0])
        self.assertEqual([b"E:NO_TAG", b"missing: the file does not exist",
                          b"E:FAILURE\x01missing: the file does not exist"],
                         [r.data for r in got[3:]])
        # a field name in any case reaches mp3edit in small letters; one in capitals is
        # refused whole, never reported as written
        got = replies(run(["mp3edit " + song + "\\x{01}Album X\\x{01}save"]))
        self.assertEqual(b"E:BAD_LINE", got[0].data.split(b"\x01")[0])
        # the yes/no box after a refused save stays open while folder ticks edit other
        # files: its "yes" writes the edit it was offered, never another file's fields
        a = os.path.join(self.dir, "refused.mp3")
        with open(a, "wb") as f:
            f.write(b"ID3\x02\x00\x00\x00\x00\x00\x14TT2\x00\x00\x04\x00Old" +
                    bytes(6) + bytes(2000) +
                    winedll.tagblock(b"A's title", b"A's artist", b"", b"1999", b"A", 1, 17))
        others = []
        for n in range(3):
            other = os.path.join(self.dir, "tick%d.mp3" % n)
            with open(other, "wb") as f:
                f.write(bytes(2000) + winedll.tagblock(b"T%d" % n, b"Tick", b"", b"2020",
                                                       b"t", 2, 8))
            others.append(other)
        offer = "mp3edit " + winpath(a) + "\\x{01}album A's album"
        lines = [offer + "\\x{01}save", "mp3set why"]
        for other in others:
            lines += ["mp3tags " + winpath(other),
                      "mp3edit " + winpath(other) + "\\x{01}artist Ticked\\x{01}save"]
        lines += [offer + "\\x{01}set", "mp3read " + winpath(a)]
        got = replies(run(lines))
        self.assertEqual(b"E:FAILURE", got[0].data.split(b"\x01")[0])
        self.assertEqual(b"v2refused", got[1].data.split(b":")[0])
        self.assertEqual(b"S:DONE", got[-2].data)
        self.assertEqual([b"A's title", b"A's artist", b"A's album", b"Rock", b"1", b"1999",
                          b"A"], got[-1].fields())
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
        # an offline timer, which a disconnect does not end
        self.assertRegex(start, r"\.timertavisk\.folder -om 0 \d+ tavfoldertick")
        # a tick: one loop, over a bounded number of the listed files, and no search
        per = int(re.search(r"set -ln %last \$calc\(%tavisk\.next \+ (\d+)\)", tick).group(1))
        self.assertLessEqual(per, 8)
        self.assertEqual(1, tick.count("while ("))
        self.assertIn("while (%tavisk.next < %last)", tick)
        self.assertIn("inc %tavisk.next", tick)
        self.assertIn("$tavfolderstep($line(@tavisk.folder,%tavisk.next,1))", tick)
        self.assertNotIn("$findfile", tick)
        # the ticks' calls over a folder: a file with a tag is read and edited in one
        # call; one without is read and asked why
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
                lines += ["mp3tags " + path] + (
                    ["mp3set why"] if name == "untagged.mp3" else
                    ["mp3edit " + path + "\\x{01}artist Miles Davis\\x{01}save"])
            calls.append(len(lines) - before)
        self.assertEqual(2, len(calls))
        self.assertTrue(all(n <= 4 * per for n in calls), calls)
        got = replies(run(lines))
        saves = [r.data for r, l in zip(got, lines) if l.startswith("mp3edit")]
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
