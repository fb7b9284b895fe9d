"""dlltest.py - tavisk.dll loaded and called under wine the way the client does it."""
import os
import subprocess
import unittest

import winedll
from winedll import FIELDS, SONGBLOCK, answers, replies, run, runfields, tagblock, winpath

INFO = b"%s %s - reads and writes the ID3v1 tags of MP3 files" % (
    os.path.basename(winedll.DLL).encode(), os.environ.get("TAVISK_VERSION", "1.0.0").encode())


# one wine prefix for the suite
setUpModule, tearDownModule = winedll.start, winedll.stop


class dlltest(winedll.scratchcase):
    def assertclean(self, results):
        for r in results:
            self.assertEqual(3, r.rc, r.name)
            self.assertEqual("ok", r.flags, r.name)  # guard, tail and stack all intact

    def test_everyexportanswersbyname(self):
        mp3 = self.file("a.mp3", b"\xff\xfb" * 500)
        calls = []
        for name in ("About", "about", "DLLInfo", "dllinfo"):
            calls += ["%s" % name, "%s anything at all" % name, "%s %s" % (name, "x" * 500)]
        calls += ["mp3read " + winpath(mp3), "mp3read", "mp3set", "mp3set title",
                  "mp3set set " + winpath(mp3), "mp3set albu x", "ABOUT", "mp3Read x"]
        for junk in ("off", "on"):
            with self.subTest(junk=junk):
                out = run([":junk " + junk] + calls)
                results = replies(out)
                self.assertclean(results)
                info = results[:12]
                self.assertTrue(all(r.data == INFO for r in info), [r.data for r in info])
                self.assertEqual([b"E:NO_TAG", b"E:NO_TAG", b"E:NO_ARGS", b"E:NO_ARGS",
                                  b"E:ITEMS_NOT_SET", b"albu x"], [r.data for r in results[12:]])
                self.assertIn("ABOUT missing", out)
                self.assertIn("mp3Read missing", out)
                lifecycle = [l for l in out if l.startswith((":loaddll", ":unloaddll"))]
                self.assertEqual(2, len(lifecycle))
                self.assertIn("stack=0 keep=1 unicode=0", lifecycle[0])  # the record is not written
                self.assertTrue(lifecycle[1].endswith("stack=0"), lifecycle)

    def test_versionresource(self):
        # what Explorer's Properties show: the version, the file's own name, what it does
        version = os.environ.get("TAVISK_VERSION", "1.0.0")
        self.assertIn(":version file=%s.0 product=%s.0 name=%s description=tavisk - ID3v1 and "
                      "ID3v2 tags of MP3 files for mIRC and AdiIRC scripts" % (
                          version, version, os.path.basename(winedll.DLL)), run([":version"]))

    def test_writeandreadarealmp3(self):
        mp3 = os.path.join(self.dir, "tone.mp3")
        audio = winedll.makemp3(mp3)
        out = run(FIELDS + ["mp3set set " + winpath(mp3), "mp3read " + winpath(mp3),
                            "mp3set title Other", "mp3set set " + winpath(mp3),
                            "mp3read " + winpath(mp3)])
        results = replies(out)
        self.assertclean(results)
        self.assertEqual([b"Song", b"Band", b"2001", b"Fine", b"5", b"Rock", b"S:DONE"],
                         [r.data for r in results[:7]])
        self.assertEqual([b"Song", b"Band", b"NULL", b"Rock", b"5", b"2001", b"Fine"],
                         results[7].fields())
        self.assertEqual(b"Other", results[10].fields()[0])
        after = self.read(mp3)
        self.assertEqual(len(audio) + 128, len(after))
        self.assertEqual(audio, after[:len(audio)])

    def test_declinedunloadkeepsthependingtag(self):
        mp3 = self.file("b.mp3", bytes(1000))
        out = run(FIELDS + [":unloaddll 1", ":unloaddll -1", ":unloaddll 2", ":section",
                            "mp3set set " + winpath(mp3), ":unloaddll 0", ":section",
                            ":unloaddll 0", "mp3set set " + winpath(mp3)])
        self.assertIn(":unloaddll 1 = 0 stack=0", out)
        self.assertIn(":unloaddll -1 = 0 stack=0", out)
        self.assertIn(":unloaddll 2 = 0 stack=0", out)
        self.assertEqual([":section present", ":section absent"],
                         [l for l in out if l.startswith(":section")])
        self.assertEqual(3, sum(1 for l in out if l.startswith(":unloaddll 0 = 1")))
        sets = [r.data for r in replies(out) if r.name == "mp3set"][len(FIELDS):]
        self.assertEqual([b"S:DONE", b"S:DONE"], sets)
        self.assertEqual(bytes(1000) + SONGBLOCK, self.read(mp3))

    def test_secondloaddllkeepsonesection(self):
        out = run([":loaddll", ":loaddll null", ":section", ":unloaddll 0", ":section"])
        self.assertEqual([":section present", ":section absent"],
                         [l for l in out if l.startswith(":section")])

    def test_reloadstartsempty(self):
        mp3 = self.file("c.mp3", bytes(500))
        got = runfields([":unloaddll 0", ":free", ":open", "mp3set set " + winpath(mp3),
                         "About", "mp3set title Again", ":section"])
        self.assertEqual([b"E:ITEMS_NOT_SET", INFO, b"Again"], [r.data for r in got])
        self.assertEqual(bytes(500), self.read(mp3))

    def test_fileheldbyanotherprocess(self):
        # no sharing, or open for writing (a download): left to the other program;
        # open for reading with read and write sharing (a player): written
        cases = [(":lock", [b"E:FAILURE", b"E:NO_TAG"], False),
                 (":lockwrite", [b"E:FAILURE", b"Song"], False),
                 (":lockread", [b"S:DONE", b"New"], True)]
        for directive, want, written in cases:
            with self.subTest(directive):
                before = b"\x01" * 700 + SONGBLOCK
                mp3 = self.file("held.mp3", before)
                setline, readline = "mp3set set " + winpath(mp3), "mp3read " + winpath(mp3)
                with winedll.holding(directive, mp3):
                    got = answers(FIELDS + ["mp3set title New", setline, readline])
                self.assertEqual(want, [got[setline].data, got[readline].fields()[0]])
                if written:
                    self.assertEqual(b"\x01" * 700 + SONGBLOCK.replace(b"Song", b"New\0"),
                                     self.read(mp3))
                else:
                    self.assertEqual(before, self.read(mp3))

    def test_filepast4gib(self):
        mp3 = self.file("big.mp3", b"head")
        size = (1 << 32) + 300
        os.truncate(mp3, size)
        setline, readline = "mp3set set " + winpath(mp3), "mp3read " + winpath(mp3)
        got = answers(FIELDS + [setline, "mp3set title Twice", setline, readline])
        self.assertEqual([b"Twice", b"S:DONE"], [got["mp3set title Twice"].data, got[setline].data])
        self.assertEqual(b"Twice", got[readline].fields()[0])
        self.assertEqual(size + 128, os.path.getsize(mp3))
        with open(mp3, "rb") as f:
            self.assertEqual(b"head", f.read(4))
            f.seek(size - 4)
            self.assertEqual(bytes(4) + b"TAGTwice", f.read(12))

    def test_longpath(self):
        # a folder tree deeper than MAX_PATH: opened in its \\?\ form. Wine would open
        # it without; :winnames makes the DLL's CreateFileW refuse that, as Windows does
        deep = self.dir
        while len(winpath(deep)) < 300:
            deep = os.path.join(deep, "a folder of music %d" % len(deep))
        os.makedirs(deep)
        mp3 = self.file(os.path.join(deep, "song.mp3"), b"\xff" * 300)
        short = self.file("short.mp3", b"\xff" * 300)
        unc = "\\\\server\\share\\" + "d" * 250 + "\\song.mp3"
        lines = [":winnames"] + FIELDS + ["mp3set set " + winpath(mp3), ":lastname",
                                          "mp3read " + winpath(mp3), "mp3read " + winpath(short),
                                          ":lastname", "mp3read " + unc, ":lastname"]
        out = run(lines)
        self.assertIn(":winnames on", out)
        got = winedll.answersof(lines, out)
        self.assertEqual(b"S:DONE", got["mp3set set " + winpath(mp3)].data)
        self.assertEqual(b"Song", got["mp3read " + winpath(mp3)].fields()[0])
        self.assertEqual(b"E:NO_TAG", got["mp3read " + unc].data)
        names = [winedll.unescape(l[len(":lastname "):]).decode() for l in out
                 if l.startswith(":lastname")]
        self.assertEqual(["\\\\?\\" + winpath(mp3), winpath(short),
                          "\\\\?\\UNC\\server\\share\\" + "d" * 250 + "\\song.mp3"], names)
        self.assertEqual(b"\xff" * 300 + SONGBLOCK, self.read(mp3))

    def test_pathsasscriptssendthem(self):
        # blanks and quotes around a path, each read and written without a byte of the
        # client's buffer changed past the reply (clientsim's "tail" flag)
        mp3 = self.file("a song.mp3", b"\xfe" * 300 + SONGBLOCK)
        name = winpath(mp3)
        for sent in [name, "  " + name, "\t" + name, " \t " + name, '"%s"' % name,
                     '  "%s"' % name, '"%s" ' % name, '"%s" \t ' % name, '\t"%s"' % name]:
            with self.subTest(sent=sent):
                got = answers(FIELDS + ["mp3set set " + sent, "mp3read " + sent])
                written, read = got["mp3set set " + sent], got["mp3read " + sent]
                self.assertEqual([b"S:DONE", b"Song"], [written.data, read.fields()[0]])
                self.assertEqual(["ok", "ok"], [written.flags, read.flags])
        self.assertEqual(b"\xfe" * 300 + SONGBLOCK, self.read(mp3))

    def test_longnameassent(self):
        # a name of MAX_PATH units as sent, whose trailing "." or " " Windows drops: the
        # full path is shorter, but Windows refuses the name as sent without \\?\
        base = winpath(self.dir) + "\\"
        stem = "s" * (259 - len(base) - len(".mp3"))
        mp3 = self.file(stem + ".mp3", b"\xfd" * 300)
        self.assertEqual(259, len(winpath(mp3)))
        for tail in (".", " ", ".."):
            with self.subTest(tail=tail):
                sent = winpath(mp3) + tail
                lines = [":winnames"] + FIELDS + ["mp3set set " + sent, ":lastname",
                                                  "mp3read " + sent]
                out = run(lines)
                got = winedll.answersof(lines, out)
                self.assertEqual([b"S:DONE", b"Song"], [got["mp3set set " + sent].data,
                                                        got["mp3read " + sent].fields()[0]])
                lastname = [l for l in out if l.startswith(":lastname")][0]
                self.assertEqual("\\\\?\\" + winpath(mp3),
                                 winedll.unescape(lastname[len(":lastname "):]).decode())
        self.assertEqual(b"\xfd" * 300 + SONGBLOCK, self.read(mp3))

    def test_whynameseachfailure(self):
        # under Windows' own errors: what the script can tell the user
        missing = winpath(os.path.join(self.dir, "missing.mp3"))
        held = self.file("held.mp3", b"\xfc" * 300 + SONGBLOCK)
        untagged = self.file("untagged.mp3", b"\xfc" * 300)
        calls = [
            ("mp3set set " + missing, b"E:FAILURE", b"missing: the file does not exist"),
            ("mp3set set " + winpath(self.dir), b"E:FAILURE", b"folder: the path is a folder"),
            ("mp3set set NUL", b"E:FAILURE", b"device: the path is a device"),
            # one answer for every device, whether the system opens it or not
            ("mp3set set CON", b"E:FAILURE", b"device: the path is a device"),
            ("mp3set remove CON", b"E:FAILURE", b"device: the path is a device"),
            ("mp3set save " + winpath(self.dir) + "\\aux.mp3", b"E:FAILURE",
             b"device: the path is a device"),
            ("mp3set set " + winpath(held), b"E:FAILURE", b"held: another program holds the file"),
            ("mp3set remove " + winpath(held), b"E:FAILURE", b"held: another program holds the file"),
            ("mp3set load " + winpath(held), b"E:NO_TAG", b"held: another program holds the file"),
            ("mp3read " + winpath(held), b"E:NO_TAG", b"held: another program holds the file"),
            ("mp3read " + missing, b"E:NO_TAG", b"missing: the file does not exist"),
            ("mp3read " + winpath(untagged), b"E:NO_TAG", b"noblock: the file has no ID3v1 tag"),
            ("mp3set remove " + winpath(untagged), b"E:NO_TAG", b"noblock: the file has no ID3v1 tag"),
            ("mp3set year", b"E:NO_ARGS", b"noargs: no value after the keyword"),
        ]
        lines = []
        for line, _, _ in calls:
            lines += [line, "mp3set why"]
        with winedll.holding(":lock", held):
            got = runfields(lines)
        for i, (line, reply, why) in enumerate(calls):
            with self.subTest(line):
                self.assertEqual([reply, why], [got[2 * i].data, got[2 * i + 1].data])
        self.assertEqual(b"\xfc" * 300 + SONGBLOCK, self.read(held))
        fresh = replies(run(["mp3set why", "mp3set settle " + winpath(untagged), "mp3set why"],
                            ))
        self.assertEqual([b"none: no error", b"E:ITEMS_NOT_SET",
                          b"notgiven: not given yet: title, artist, year, comment, track, genre"],
                         [r.data for r in fresh])

    def test_reloadsnevertakeupthethreadslots(self):
        # a process has 1088 thread-local slots; a script that frees and loads the DLL
        # again and again must not use one up each time, or why would stop answering
        lines = []
        for _ in range(1200):
            lines += [":unloaddll 0", ":free", ":open", ":loaddll", "mp3set year", "mp3set why"]
        got = [r.data for r in replies(run(lines)) if r.name == "mp3set"]
        self.assertEqual([b"E:NO_ARGS", b"noargs: no value after the keyword"] * 1200, got)

    def test_removeloadandsetunderwine(self):
        audio = b"\xfb" * 500
        ape = b"APETAGEX" + b"a" * 123
        tagged = self.file("t.mp3", audio + tagblock(b"Old", b"", b"Album", b"", b"", 0, 0))
        guarded = self.file("g.mp3", audio + ape)
        got = runfields(["mp3set remove " + winpath(guarded), "mp3set load " + winpath(tagged),
                         "mp3set set " + winpath(guarded), "mp3set remove " + winpath(tagged),
                         "mp3set remove " + winpath(tagged)], fields=())
        self.assertEqual([b"E:NO_TAG", b"Old\x01NULL\x01Album\x01Unknown\x01NULL\x01NULL\x01NULL",
                          b"S:DONE", b"S:DONE", b"E:NO_TAG"], [r.data for r in got])
        self.assertEqual(audio, self.read(tagged))
        # the loaded block, genre 0 and all, went whole to the other file
        self.assertEqual(audio + ape + tagblock(b"Old", b"", b"Album", b"", b"", 0, 0),
                         self.read(guarded))

    def test_devicesarenotwritten(self):
        folder = winpath(self.dir)
        got = runfields(["mp3set set NUL", "mp3set set \\\\.\\NUL", "mp3set set nul",
                         "mp3set set " + folder + "\\nul.mp3", "mp3set set CON",
                         "mp3read NUL"])
        self.assertEqual([b"E:FAILURE"] * 5 + [b"E:NO_TAG"], [r.data for r in got])
        self.assertEqual([], os.listdir(self.dir))

    def test_shortmissinganddirectory(self):
        missing = os.path.join(self.dir, "missing.mp3")
        short = self.file("short.mp3", b"\xff" * 50)  # a position 128 before its end is refused
        got = runfields(["mp3set set " + winpath(missing), "mp3set set " + winpath(self.dir),
                         "mp3read " + winpath(missing), "mp3read " + winpath(self.dir),
                         "mp3read " + winpath(short), "mp3set set " + winpath(short)])
        self.assertEqual([b"E:FAILURE", b"E:FAILURE", b"E:NO_TAG", b"E:NO_TAG", b"E:NO_TAG",
                          b"S:DONE"], [r.data for r in got])
        self.assertEqual(["short.mp3"], os.listdir(self.dir))  # nothing was created
        self.assertEqual(b"\xff" * 50 + SONGBLOCK, self.read(short))

    def test_albumkeptonreplace(self):
        mp3 = self.file("album.mp3", b"\xfb" * 400 + tagblock(b"Old", b"", b"Old Album"))
        got = answers(FIELDS + ["mp3set set " + winpath(mp3), "mp3read " + winpath(mp3)])
        self.assertEqual(b"S:DONE", got["mp3set set " + winpath(mp3)].data)
        self.assertEqual([b"Song", b"Band", b"Old Album"], got["mp3read " + winpath(mp3)].fields()[:3])

    def test_randomlinesneveroverrunthebuffer(self):
        out = run([":random 20261222 3000"] + FIELDS)
        self.assertIn(":random calls=18000 bad=0", out)
        # over a file with an ID3v2 tag whose fields fill the longest replies
        long = "Ŧ" * 300
        body = b"".join(winedll.v2frame(3, i, b"\1\xff\xfe" + long.encode("utf-16-le"))
                        for i in (b"TIT2", b"TPE1", b"TALB", b"TCON", b"TYER"))
        body += winedll.v2frame(3, b"TRCK", b"\0" + b"9" * 200)
        body += winedll.v2frame(3, b"COMM", b"\1eng\xff\xfe\0\0\xff\xfe" +
                                long.encode("utf-16-le"))
        mp3 = self.file("long.mp3", winedll.v2tag(3, body, padding=64) + bytes(4000) +
                        tagblock(b"Song", b"Band", b"Album", b"2001", b"Fine", 5, 17))
        for client in ("7.64", "6.35"):
            out = run([":loaddll " + client, ":random 20261226 1500 " + winpath(mp3)])
            self.assertIn(":random calls=9000 bad=0", out)


class threadtest(winedll.scratchcase):
    """Calls from several threads at once, as $dllcall makes them."""

    def test_threadsnevermixfiles(self):
        audio = bytes(range(256)) * 16
        genres = {10: b"New Age", 11: b"Oldies", 12: b"Other", 13: b"Pop"}
        readers, writers, lines, want = [], [], [], {}
        for i in range(4):
            block = tagblock(b"Title %d" % i, b"Artist %d" % i, b"Album %d" % i, b"199%d" % i,
                             b"Comment %d" % i, i + 1, 10 + i)
            readers.append(self.file("read%d.mp3" % i, audio + block))
            want[readers[-1]] = audio + block
            reply = b"\x01".join([b"Title %d" % i, b"Artist %d" % i, b"Album %d" % i,
                                   genres[10 + i], b"%d" % (i + 1), b"199%d" % i,
                                   b"Comment %d" % i])
            lines.append(winedll.threadcall(i, "mp3read " + winpath(readers[-1]), reply))
        # a file every reader reads while one writer rewrites it with the tag it has
        shared = self.file("shared.mp3", audio + SONGBLOCK)
        want[shared] = audio + SONGBLOCK
        sharedreply = b"Song\x01Band\x01NULL\x01Rock\x015\x012001\x01Fine"
        for i in range(4):
            lines.append(winedll.threadcall(i, "mp3read " + winpath(shared), sharedreply))
            writers.append(self.file("write%d.mp3" % i, audio))
            want[writers[-1]] = audio + SONGBLOCK
            lines.append(winedll.threadcall(4 + i, "mp3set set " + winpath(writers[-1]),
                                            "S:DONE"))
        lines.append(winedll.threadcall(8, "mp3set set " + winpath(shared), "S:DONE"))
        # field commands that store what is pending already: a write that caught a
        # field half stored would leave a block the model does not have
        lines += [winedll.threadcall(9, "mp3set title Song", "Song"),
                  winedll.threadcall(9, "mp3set year 2001", "2001"),
                  winedll.threadcall(9, "mp3read " + winpath(readers[0]),
                                     b"Title 0\x01Artist 0\x01Album 0\x01New Age\x011\x011990"
                                     b"\x01Comment 0")]
        out = run(FIELDS + lines + [":go 400"])
        counts = [l for l in out if l.startswith(":thread")]
        self.assertEqual(10, len(counts), out)
        for l in counts:
            self.assertRegex(l, r"^:thread \d+ calls=\d+ bad=0$")
        for path, data in want.items():
            self.assertEqual(data, self.read(path), os.path.basename(path))


    def test_editsonthreadskeeptheirownfields(self):
        # mp3edit on threads of its own, each over a file of its own, beside field
        # commands and sets of the module's pending tag on other threads: every edit
        # writes its own fields, and the module's set writes the module's
        audio = bytes(range(256)) * 8
        lines, want = [], {}
        for i in range(6):
            path = self.file("e%d.mp3" % i, audio + SONGBLOCK)
            title = b"Edited %d" % i
            lines.append(winedll.threadcall(
                i, b"mp3edit " + winpath(path).encode() + b"\x01title " + title +
                b"\x01artist Artist %d\x01set" % i, "S:DONE"))
            block = bytearray(SONGBLOCK)
            block[3:33] = title.ljust(30, b"\0")
            block[33:63] = (b"Artist %d" % i).ljust(30, b"\0")
            want[path] = audio + bytes(block)
        # (two sets of one file at once: the second is refused, as Windows refuses a
        # second writer, so each thread sets a file of its own)
        for k, line, reply in ((6, "mp3set title Song", "Song"), (7, "mp3set artist Band", "Band")):
            module = self.file("module%d.mp3" % k, audio)
            want[module] = audio + SONGBLOCK
            lines += [winedll.threadcall(k, line, reply),
                      winedll.threadcall(k, "mp3set set " + winpath(module), "S:DONE")]
        out = run(FIELDS + lines + [":go 200"])
        counts = [l for l in out if l.startswith(":thread")]
        self.assertEqual(8, len(counts), out)
        for l in counts:
            self.assertRegex(l, r"^:thread \d+ calls=\d+ bad=0$")
        for path, data in want.items():
            self.assertEqual(data, self.read(path), os.path.basename(path))

    def test_loadandunloadbesidecalls(self):
        # threads inside LoadDll and UnloadDll at the same moment, beside readers and
        # writers: each handle the DLL holds is closed once, by its owner
        audio = bytes(range(256)) * 8
        names = winedll.genrenames(range(20, 26))
        for lifers in (2, 8):
            with self.subTest(lifers=lifers):
                lines, want = [], {}
                for i in range(6):
                    block = tagblock(b"Title %d" % i, b"Artist %d" % i, b"", b"200%d" % i,
                                     b"Note %d" % i, i + 1, 20 + i)
                    path = self.file("r%d.mp3" % i, audio + block)
                    want[path] = audio + block
                    reply = b"\x01".join([b"Title %d" % i, b"Artist %d" % i, b"NULL",
                                          names[i].encode(),
                                          b"%d" % (i + 1), b"200%d" % i, b"Note %d" % i])
                    lines.append(winedll.threadcall(i, "mp3read " + winpath(path), reply))
                for i in range(6):
                    path = self.file("w%d.mp3" % i, audio)
                    want[path] = audio + SONGBLOCK
                    lines.append(winedll.threadcall(6 + i, "mp3set set " + winpath(path),
                                                    "S:DONE"))
                for k in range(12, 12 + lifers):
                    lines += [winedll.threadcall(k, "LoadDll", ""),
                              winedll.threadcall(k, "UnloadDll 1", "0"),
                              winedll.threadcall(k, "UnloadDll 0", "1"),
                              winedll.threadcall(k, "LoadDll", "")]
                out = run(FIELDS + lines + [":go 300", ":handles"])
                counts = [l for l in out if l.startswith(":thread") and " calls=" in l]
                self.assertEqual(12 + lifers, len(counts), out)
                for l in counts:
                    self.assertRegex(l, r"^:thread \d+ calls=\d+ bad=0$")
                # the section held once, nothing else open, nothing closed twice
                self.assertIn(":handles open=1 foreign=0", out)
                for path, data in want.items():
                    self.assertEqual(data, self.read(path), os.path.basename(path))


    def test_whyisthreadsown(self):
        # each thread's why answers its own last failure, whatever the others do
        missing = winpath(os.path.join(self.dir, "missing.mp3"))
        untagged = self.file("u.mp3", b"\xfa" * 300)
        streams = [[("mp3set title", b"E:NO_ARGS"), ("mp3set why", b"noargs: no value after the keyword")],
                   [("mp3read " + missing, b"E:NO_TAG"), ("mp3set why", b"missing: the file does not exist")],
                   [("mp3read " + winpath(untagged), b"E:NO_TAG"),
                    ("mp3set why", b"noblock: the file has no ID3v1 tag")],
                   [("mp3set set " + winpath(self.dir), b"E:FAILURE"),
                    ("mp3set why", b"folder: the path is a folder")]]
        lines = [winedll.threadcall(k, line, want) for k, stream in enumerate(streams)
                 for line, want in stream]
        out = run(FIELDS + lines + [":go 300"])
        counts = [l for l in out if " calls=" in l]
        self.assertEqual(4, len(counts), out)
        for l in counts:
            self.assertRegex(l, r"^:thread \d+ calls=600 bad=0$")


class faulttest(winedll.scratchcase):
    """The Windows file layer when the system fails it: each call that can fail, through
    clientsim's hooks on the DLL's own imports, against the writer's contract."""

    def test_failingcallsleavethefileasthecontractsays(self):
        audio = bytes(range(256)) * 4
        old = tagblock(b"Old", b"Was", b"", b"1999", b"Before", 2, 3)
        # faults, the file before, the command, its reply, the file after
        cases = [
            ("append cut short", ["WriteFile 1 50"], audio, "set", b"E:FAILURE", audio),
            ("append cut short, its undo refused", ["WriteFile 1 50", "SetEndOfFile"], audio,
             "set", b"E:FAILURE", audio + SONGBLOCK[:50]),
            ("replace cut short", ["WriteFile 1 64"], audio + old, "set", b"E:FAILURE",
             audio + old),
            ("look refused", ["SetFilePointerEx"], audio + old, "set", b"E:FAILURE", audio + old),
            ("position refused", ["SetFilePointerEx 2"], audio + old, "set", b"E:FAILURE",
             audio + old),
            # the first read is of the file's first bytes, which say what it is
            ("end read short", ["ReadFile 2 100"], audio + old, "set", b"E:FAILURE", audio + old),
            ("close fails after a whole write", ["CloseHandle"], audio, "set", b"E:FAILURE",
             audio + SONGBLOCK),
            ("read short", ["ReadFile 1 100"], audio + old, "read", b"E:NO_TAG", audio + old),
            ("read fails", ["ReadFile"], audio + old, "read", b"E:NO_TAG", audio + old),
        ]
        lines, files = list(FIELDS), []
        for i, (_, faults, before, command, _, _) in enumerate(cases):
            files.append(self.file("f%d.mp3" % i, before))
            lines += [":fault " + f for f in faults]
            lines.append(("mp3set set " if command == "set" else "mp3read ") + winpath(files[-1]))
        out = run(lines + [":handles"])
        self.assertEqual([], [l for l in out if l.startswith(":fault") and l.endswith("unknown")])
        got = replies(out)[len(FIELDS):]
        for i, (name, _, _, _, reply, after) in enumerate(cases):
            with self.subTest(name):
                self.assertEqual(reply, got[i].data)
                self.assertEqual("ok", got[i].flags)
                self.assertEqual(after, self.read(files[i]))
        # every file closed again, the held section aside, and no handle closed twice
        self.assertIn(":handles open=1 foreign=0", out)


class readonlytest(winedll.scratchcase):
    """Apart, so that ctest shows it as skipped where it cannot run."""

    def test_readonlyfile(self):
        before = bytes(300) + SONGBLOCK.replace(b"Song", b"Old!")
        mp3 = self.file("ro.mp3", before)
        os.chmod(mp3, 0o444)
        immutable = os.geteuid() == 0  # root writes through a mode of 444
        if immutable and subprocess.run(["chattr", "+i", mp3]).returncode != 0:
            self.skipTest("this file system has no immutable flag, and root ignores the mode")
        try:
            got = runfields(["mp3set set " + winpath(mp3), "mp3set why",
                             "mp3set remove " + winpath(mp3)])
        finally:
            if immutable:
                subprocess.run(["chattr", "-i", mp3], check=True)
        self.assertEqual([b"E:FAILURE", b"readonly: the file is read-only", b"E:FAILURE"],
                         [r.data for r in got])
        self.assertEqual(before, self.read(mp3))


if __name__ == "__main__":
    unittest.main()
