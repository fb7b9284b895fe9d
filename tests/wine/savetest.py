"""savetest.py - mp3set save under wine: the Windows file layer's write in place and its new
file beside the original, under faults, beside a player that holds the file, in a folder
that cannot be written."""
import os
import subprocess
import unittest

import winedll
from winedll import FIELDS, holding, replies, run, v2frame, v2tag, winpath

AUDIO = bytes(range(256)) * 80
# room for a short title in place; none for a long one, which writes the file anew
ROOMY = v2tag(3, v2frame(3, b"TIT2", b"\0Old") + v2frame(3, b"TPE1", b"\0Band"), padding=200)
TIGHT = v2tag(4, v2frame(4, b"TIT2", b"\3Old") + v2frame(4, b"TPE1", b"\3Band"))
LONG = "t" * 400


# one wine prefix for the suite
setUpModule, tearDownModule = winedll.start, winedll.stop


class savetest(winedll.scratchcase):
    def folder(self, name):
        path = os.path.join(self.dir, name)
        os.mkdir(path)
        return path

    def newfiles(self, folder):
        return [n for n in os.listdir(folder) if n.startswith(".tavisk-")]

    def test_failuresleavethefileasitwas(self):
        cases = [
            ("in place, the block refused after the tag", ROOMY, "New", ["WriteFile 2"],
             b"disk: the disk refused the write"),
            ("in place, the tag cut short and undone", ROOMY, "New", ["WriteFile 1 20"],
             b"disk: the disk refused the write"),
            ("anew, the copy cut short", TIGHT, LONG, ["WriteFile 2 1000"],
             b"disk: the disk refused the write"),
            ("anew, the flush fails", TIGHT, LONG, ["FlushFileBuffers"],
             b"disk: the new file could not be written to the disk"),
            ("anew, the swap refused", TIGHT, LONG, ["MoveFileExW"],
             b"inuse: another program keeps the file from being replaced (a player playing it?); stop the song or close the program, then try again, or use set"),
            # the new file's calls: its delete-on-close mark, its attributes and
            # creation time, the mark taken off before the rename
            ("anew, the attributes refused", TIGHT, LONG, ["SetFileInformationByHandle 2"],
             b"inuse: another program keeps the file from being replaced (a player playing it?); stop the song or close the program, then try again, or use set"),
            ("anew, the mark kept", TIGHT, LONG, ["SetFileInformationByHandle 3"],
             b"inuse: another program keeps the file from being replaced (a player playing it?); stop the song or close the program, then try again, or use set"),
        ]
        lines, files = list(FIELDS), []
        for i, (_, tag, title, faults, _) in enumerate(cases):
            folder = self.folder("f%d" % i)
            files.append((folder, self.file("f%d/song.mp3" % i, tag + AUDIO)))
            lines += ["mp3set title " + title] + [":fault " + f for f in faults]
            lines += ["mp3set save " + winpath(files[-1][1]), "mp3set why"]
        out = run(lines + [":handles"])
        got = replies(out)[len(FIELDS):]
        for i, (name, tag, _, _, why) in enumerate(cases):
            with self.subTest(name):
                self.assertEqual([b"E:FAILURE", why], [r.data for r in got[3 * i + 1:3 * i + 3]])
                self.assertEqual(tag + AUDIO, self.read(files[i][1]))
                self.assertEqual([], self.newfiles(files[i][0]))
        self.assertIn(":handles open=1 foreign=0", out)

    def test_aswapthatcannotmarkorrestoreitsattributesstillsaves(self):
        # no delete-on-close mark: the save goes on; a read-only attribute that
        # cannot follow the rename: the file is saved, visible and writable
        folder = self.folder("half")
        marked = self.file("half/marked.mp3", TIGHT + AUDIO)
        readonly = self.file("half/readonly.mp3", TIGHT + AUDIO)
        os.chmod(readonly, 0o444)  # wine's read-only attribute; root still opens it
        got = replies(run(FIELDS + [
            "mp3set title " + LONG, ":fault SetFileInformationByHandle 1",
            "mp3set save " + winpath(marked), ":fault SetFileAttributesW 1",
            "mp3set save " + winpath(readonly), "mp3set why",
            "mp3tags " + winpath(marked), "mp3tags " + winpath(readonly)]))
        if got[len(FIELDS) + 2].data != b"S:DONE":
            self.skipTest("this user cannot open a read-only file for writing")
        self.assertEqual(b"S:DONE", got[len(FIELDS) + 1].data)
        for path, reply in ((marked, got[-2]), (readonly, got[-1])):
            self.assertEqual(LONG[:180].encode(), reply.fields()[0])
            self.assertEqual(AUDIO, self.read(path)[winedll.v2size(self.read(path)):])
        self.assertEqual([], self.newfiles(folder))

    def test_areadonlyfileiswrittenanewandstaysreadonly(self):
        folder = self.folder("ro")
        path = self.file("ro/song.mp3", TIGHT + AUDIO)
        os.chmod(path, 0o444)
        got = replies(run(FIELDS + ["mp3set title " + LONG, "mp3set save " + winpath(path),
                                    "mp3set why"]))
        self.assertEqual([], self.newfiles(folder))
        if got[-2].data == b"S:DONE":
            self.assertEqual(0, os.stat(path).st_mode & 0o222, "the file lost its read-only mode")
            self.assertNotEqual(TIGHT + AUDIO, self.read(path))
        else:
            self.assertEqual(TIGHT + AUDIO, self.read(path))

    def test_anewsaveremovesthenewfilesofkilledsaves(self):
        # what killed saves leave: two new files nobody holds, one of them read-only; one
        # that another process holds; and files that only look alike
        folder = self.folder("sweep")
        path = self.file("sweep/song.mp3", TIGHT + AUDIO)
        for name in (".tavisk-0badf00d.tmp", ".tavisk-12345678.tmp", ".tavisk-00c0ffee.tmp",
                     ".tavisk-1234567.tmp", "x.tmp"):
            self.file("sweep/" + name, b"left")
        os.chmod(os.path.join(folder, ".tavisk-12345678.tmp"), 0o444)
        with holding(":lock", os.path.join(folder, ".tavisk-00c0ffee.tmp")):
            got = replies(run(FIELDS + ["mp3set title " + LONG, "mp3set save " + winpath(path)]))
        self.assertEqual(b"S:DONE", got[-1].data)
        self.assertEqual([".tavisk-00c0ffee.tmp", ".tavisk-1234567.tmp", "song.mp3", "x.tmp"],
                         sorted(os.listdir(folder)))

    def test_asaveofafilefoundbyitsutf8namewritesthatname(self):
        # a client of the code page sends a name that the code page does not know and
        # UTF-8 does: the file found so is the one written anew and swapped, no twin made
        folder = self.folder("name")
        path = os.path.join(folder, "Zo\u00eb.mp3")
        with open(path, "wb") as f:
            f.write(TIGHT + AUDIO)
        line = b"mp3set save " + winpath(folder).encode() + b"\\Zo\\x{C3}\\x{AB}.mp3"
        got = replies(run([":loaddll 6.35"] + FIELDS + ["mp3set title " + LONG, line,
                                                        "mp3set why"]))
        self.assertEqual(b"S:DONE", got[-2].data, got[-1].data)
        self.assertEqual(["Zo\u00eb.mp3"], os.listdir(folder))
        self.assertEqual(AUDIO, self.read(path)[winedll.v2size(self.read(path)):])

    def test_aplayerholdingthefileallowsonlythewriteinplace(self):
        folder = self.folder("held")
        path = self.file("held/song.mp3", ROOMY + AUDIO)
        with holding(":lockread", path):
            got = replies(run(FIELDS + ["mp3set title " + LONG, "mp3set save " + winpath(path),
                                        "mp3set why", "mp3set title New",
                                        "mp3set save " + winpath(path), "mp3tags " + winpath(path)]))
        self.assertEqual([b"E:FAILURE",
                          b"inuse: another program keeps the file from being replaced (a player playing it?); stop the song or close the program, then try again, or use set",
                          b"New", b"S:DONE"], [r.data for r in got[len(FIELDS) + 1:-1]])
        self.assertEqual([b"New", b"Band", b"NULL", b"Rock", b"5", b"2001", b"Fine", b"ID3v2.3",
                          b"NULL", b"NULL"],
                         got[-1].fields())
        # in place, and no block: the file had none
        data = self.read(path)
        self.assertEqual(len(ROOMY + AUDIO), len(data))
        self.assertEqual(AUDIO, data[len(ROOMY):])
        # no file of tavisk's nor of the system's (a replace's rf*.tmp) is left
        self.assertEqual(["song.mp3"], os.listdir(folder))

    def test_afolderthatcannotbewritten(self):
        folder = self.folder("ro")
        path = self.file("ro/song.mp3", TIGHT + AUDIO)
        if subprocess.run(["chattr", "+i", folder], capture_output=True).returncode != 0:
            self.skipTest("this file system has no immutable flag")
        try:
            got = replies(run(FIELDS + ["mp3set title " + LONG, "mp3set save " + winpath(path),
                                        "mp3set why"]))
        finally:
            subprocess.run(["chattr", "-i", folder], check=True)
        self.assertEqual([b"E:FAILURE", b"nocopy: tavisk writes a copy of the file beside it, and the file's folder refuses it"],
                         [r.data for r in got[len(FIELDS) + 1:]])
        self.assertEqual(TIGHT + AUDIO, self.read(path))

    def test_anewfilekeepstheoriginalsnameandattributes(self):
        folder = self.folder("anew")
        path = self.file("anew/song.mp3", TIGHT + AUDIO)
        got = replies(run(FIELDS + ["mp3set title " + LONG, "mp3set save " + winpath(path),
                                    "mp3tags " + winpath(path)]))
        self.assertEqual(b"S:DONE", got[-2].data)
        self.assertEqual(LONG[:180].encode(), got[-1].fields()[0])
        data = self.read(path)
        size = winedll.v2size(data)
        self.assertEqual(AUDIO, data[size:])
        self.assertEqual([], self.newfiles(folder))
        # wine keeps DOS attributes beside the file, where the file system can
        try:
            attributes = int(os.getxattr(path, "user.DOSATTRIB").split(b"\0")[0], 16)
        except OSError:
            attributes = 0
        self.assertEqual(0, attributes & 0x2, "the file was left hidden")

    def test_loadthensaveleaveseverybyte(self):
        tag = v2tag(3, v2frame(3, b"TIT2", b"\1\xff\xfeB\0l\0u\0e\0") +
                    v2frame(3, b"APIC", b"\0image/png\0\3\0\x89PNG") +
                    v2frame(3, b"COMM", b"\0engiTunNORM\0 0000021A") +
                    v2frame(3, b"TRCK", b"\x003/12"), padding=30)
        path = self.file("same.mp3", tag + AUDIO + winedll.SONGBLOCK)
        got = replies(run(["mp3set load " + winpath(path), "mp3set save " + winpath(path)]))
        self.assertEqual(b"S:DONE", got[-1].data)
        self.assertEqual(tag + AUDIO + winedll.SONGBLOCK, self.read(path))


if __name__ == "__main__":
    unittest.main()


class swaptest(winedll.scratchcase):
    """The swap of a save that writes the file anew: beside a player holding the file in
    each share mode, through links, and beside another save of the same file."""

    def test_eachsharemodeofaplayer(self):
        # a player sharing reading and writing, and deleting too; a download writing it;
        # a program sharing nothing: each save writes the whole new file or leaves the
        # old one whole, says which, and leaves nothing behind. (Windows 10 renames over a
        # player that shares deleting; wine refuses both forms of the rename there.)
        for directive in (":lockread", ":lockdelete", ":lockwrite", ":lock"):
            with self.subTest(holder=directive):
                folder = os.path.join(self.dir, directive[1:])
                os.mkdir(folder)
                path = os.path.join(folder, "song.mp3")
                with open(path, "wb") as f:
                    f.write(TIGHT + AUDIO)
                with holding(directive, path):
                    got = replies(run(FIELDS + ["mp3set title " + LONG,
                                                "mp3set save " + winpath(path), "mp3set why"]))
                data = self.read(path)
                if got[-2].data == b"S:DONE":
                    self.assertIn(LONG.encode(), data)
                    self.assertEqual(AUDIO, data[winedll.v2size(data):])
                else:
                    self.assertEqual(b"E:FAILURE", got[-2].data)
                    self.assertIn(got[-1].data.split(b":")[0], (b"inuse", b"held"))
                    self.assertEqual(TIGHT + AUDIO, data)
                self.assertEqual(["song.mp3"], os.listdir(folder))

    def test_linksstaylinks(self):
        target = self.file("target.mp3", TIGHT + AUDIO)
        link = os.path.join(self.dir, "link.mp3")
        os.symlink(target, link)
        shared = self.file("shared.mp3", TIGHT + AUDIO)
        os.link(shared, os.path.join(self.dir, "second.mp3"))
        roomy = self.file("roomy.mp3", ROOMY + AUDIO)
        os.link(roomy, os.path.join(self.dir, "third.mp3"))
        got = replies(run(FIELDS + ["mp3set title " + LONG, "mp3set save " + winpath(link),
                                    "mp3set save " + winpath(shared), "mp3set why",
                                    "mp3set title New", "mp3set save " + winpath(roomy)]))
        self.assertEqual(b"S:DONE", got[len(FIELDS) + 1].data)
        self.assertTrue(os.path.islink(link))
        self.assertIn(LONG.encode(), self.read(target))
        # two names: refused where it must be written anew, written in place where it fits
        self.assertEqual([b"E:FAILURE", b"links"],
                         [got[len(FIELDS) + 2].data, got[len(FIELDS) + 3].data.split(b":")[0]])
        self.assertEqual(TIGHT + AUDIO, self.read(shared))
        self.assertEqual(b"S:DONE", got[-1].data)
        self.assertEqual(2, os.stat(roomy).st_nlink)
        self.assertEqual(self.read(roomy), self.read(os.path.join(self.dir, "third.mp3")))

    def test_twosavesofonefile(self):
        # one thread saves the title, another the artist, each writing the file anew:
        # both changes end in the file, or the save that did not write says so
        path = self.file("two.mp3", TIGHT + AUDIO * 40 + winedll.SONGBLOCK)
        title, artist = "T" * 300, "A" * 300
        edit = lambda field: ("mp3edit " + winpath(path) + "\\x{01}" + field + "\\x{01}save")
        out = run([":thread 0 " + edit("title " + title) + "\tS:DONE",
                   ":thread 1 " + edit("artist " + artist) + "\tS:DONE", ":go 1",
                   "mp3tags " + winpath(path)])
        counts = [l for l in out if l.startswith(":thread") and " calls=" in l]
        shown = winedll.replies(out)[-1].fields()
        for k, value, field in ((0, title, 0), (1, artist, 1)):
            landed = shown[field] == value[:180].encode()
            said = any(l.startswith(":thread %d calls=1 bad=0" % k) for l in counts)
            self.assertEqual(said, landed, out)
        self.assertEqual(["two.mp3"], os.listdir(self.dir))
