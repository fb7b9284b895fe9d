"""peertest.py - tags written by tavisk.dll, read by TagLib and mutagen, and the other way round.

tavisk.dll runs under wine through clientsim, as a 7.x client speaking UTF-8
with wine's code page 1252; TagLib (through a small native program built
here), mutagen, id3v2 and eyeD3 run natively on the same files.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

import mutagen.apev2
import mutagen.id3

import peerkit
import winedll
from winedll import replies, run, tagblock, winpath

HERE = os.path.dirname(os.path.abspath(__file__))


# wine, and TagLib's side built for the suite
setUpModule, tearDownModule = peerkit.start, peerkit.stop


def taglibread(path):
    out = subprocess.run([peerkit.taglibpeer, "read", path], check=True, capture_output=True).stdout
    if out.strip() == b"notag":
        return None
    return dict(line.split(b"=", 1) for line in out.splitlines())


def mutagenread(path):
    tags = mutagen.id3.ID3(path)
    comm = tags.getall("COMM")
    return {"title": str(tags.get("TIT2", "")), "artist": str(tags.get("TPE1", "")),
            "album": str(tags.get("TALB", "")), "year": str(tags.get("TDRC", "")),
            "comment": comm[0].text[0] if comm else "", "track": str(tags.get("TRCK", "")),
            "genre": tags.get("TCON").text[0] if "TCON" in tags else ""}


def decodes(path):
    """True if ffmpeg decodes the whole file without an error."""
    r = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"],
                       capture_output=True)
    return r.returncode == 0 and not r.stderr.strip()


class peertest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tavisk-peers-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def mp3(self, name):
        path = os.path.join(self.dir, name)
        return path, winedll.makemp3(path)

    def tavset(self, path, fields):
        lines = ["mp3set %s %s" % f for f in fields] + ["mp3set set " + winpath(path)]
        results = replies(run(lines))
        self.assertEqual(b"S:DONE", results[-1].data)

    def assertaudiokept(self, path, audio):
        with open(path, "rb") as f:
            after = f.read()
        self.assertEqual(len(audio) + 128, len(after))
        self.assertEqual(audio, after[:len(audio)])
        self.assertTrue(decodes(path))

    def test_tavisktagreadbythepeers(self):
        path, audio = self.mp3("tav.mp3")
        self.tavset(path, [("title", "Peer Title"), ("artist", "Peer Artist"), ("year", "1999"),
                           ("comment", "Written by tavisk"), ("track", "7"), ("genre", "17")])
        self.assertaudiokept(path, audio)
        self.assertEqual({b"title": b"Peer Title", b"artist": b"Peer Artist", b"album": b"",
                          b"year": b"1999", b"comment": b"Written by tavisk", b"track": b"7",
                          b"genre": b"17"}, taglibread(path))
        self.assertEqual({"title": "Peer Title", "artist": "Peer Artist", "album": "",
                          "year": "1999", "comment": "Written by tavisk", "track": "7",
                          "genre": "Rock"}, mutagenread(path))

    def test_genresasthepeersnamethem(self):
        # every name either peer gives a code is taken for that code (148, which both
        # call "Abstract", excepted: tavisk names it "Unknown", and takes 148 by number)
        taglib = subprocess.run([peerkit.taglibpeer, "genres"], check=True, capture_output=True,
                                text=True).stdout.splitlines()
        peers = {"TagLib": taglib, "mutagen": list(mutagen.id3.TCON.GENRES)}
        self.assertEqual([192, 192], [len(n) for n in peers.values()])
        ours = winedll.genrenames(range(192))
        calls, want = [], []
        for peer, names in peers.items():
            for code, name in enumerate(names):
                if code != 148:
                    calls.append("mp3set genre " + name)
                    want.append((peer, name, ours[code]))
        got = [r.data.decode() for r in replies(run(calls))]
        self.assertEqual(want, [(p, n, g) for (p, n, _), g in zip(want, got)])
        # and what tavisk writes by those names, both peers read back as the same code
        path, _ = self.mp3("genre.mp3")
        self.tavset(path, [("title", "T"), ("artist", "A"), ("year", "2000"), ("comment", "c"),
                           ("track", "1"), ("genre", "Psybient")])
        self.assertEqual(b"191", taglibread(path)[b"genre"])
        self.assertEqual("Psybient", mutagenread(path)["genre"])

    def withcomment(self, name, comment):
        """An MP3 that tavisk tags with track 7 and comment; returns its path."""
        path, audio = self.mp3(name)
        self.tavset(path, [("title", "T"), ("artist", "A"), ("year", "2000"),
                           ("comment", comment), ("track", "7"), ("genre", "1")])
        self.assertaudiokept(path, audio)
        return path

    def test_commentof29characters(self):
        # byte 125 holds the 29th character: to the peers the block is ID3v1.0
        c29 = "abcdefghijklmnopqrstuvwxyz123"
        path = self.withcomment("c29.mp3", c29)
        taglib = taglibread(path)
        self.assertEqual(c29.encode() + b"\x07", taglib[b"comment"])  # the track byte joins it
        self.assertEqual(b"0", taglib[b"track"])
        mut = mutagenread(path)
        self.assertEqual(c29, mut["comment"])  # mutagen still takes byte 126 as the track
        self.assertEqual("7", mut["track"])
        out = replies(run(["mp3read " + winpath(path)]))[0].fields()
        self.assertEqual([c29.encode(), b"7"], [out[6], out[4]])

    def test_longercommentkeepsthetrack(self):
        # more than 29 characters: cut to 28, so byte 125 stays zero
        url = "https://example.org/music/album/track-07"
        path = self.withcomment("c40.mp3", url)
        taglib = taglibread(path)
        self.assertEqual([url[:28].encode(), b"7"], [taglib[b"comment"], taglib[b"track"]])
        mut = mutagenread(path)
        self.assertEqual([url[:28], "7"], [mut["comment"], mut["track"]])

    def test_utf8textisstoredasthepeersreadit(self):
        # a UTF-8 client's letters, stored in code page 1252, are the letters
        # that TagLib and mutagen read as ISO-8859-1
        path, audio = self.mp3("utf8.mp3")
        fields = [("title", "Motörhead Café"), ("artist", "Ærøskøbing Ensemble"),
                  ("year", "1999"), ("comment", "Crème brûlée à la carte"), ("track", "3"),
                  ("genre", "Jazz")]
        self.tavset(path, fields)
        self.assertaudiokept(path, audio)
        taglib = taglibread(path)
        mut = mutagenread(path)
        for key, text in fields[:4]:
            with self.subTest(key):
                self.assertEqual(text.encode("latin-1"), taglib[key.encode()])
                self.assertEqual(text, mut[key])
        self.assertEqual(b"8", taglib[b"genre"])

    def test_latin1tagsfrompeerscomebackasutf8(self):
        cases = []
        path, _ = self.mp3("mutagen.mp3")
        tags = mutagen.id3.ID3()
        tags.add(mutagen.id3.TIT2(encoding=3, text="Café Crème"))
        tags.add(mutagen.id3.TPE1(encoding=3, text="Ærø"))
        tags.add(mutagen.id3.TALB(encoding=3, text="Déjà vu"))
        tags.save(path, v1=2)  # the ID3v1 block beside the ID3v2 tag, in ISO-8859-1
        cases.append(("mutagen", path))
        path, _ = self.mp3("id3v2.mp3")
        subprocess.run(["id3v2", "-1", "-t", "Café Crème", "-a", "Ærø", "-A", "Déjà vu", path],
                       check=True)
        cases.append(("id3v2", path))
        path, _ = self.mp3("eyed3.mp3")
        subprocess.run(["eyeD3", "--quiet", "--v1", "-t", "Café Crème", "-a", "Ærø", "-A",
                        "Déjà vu", path], check=True, capture_output=True)
        cases.append(("eyeD3", path))
        results = replies(run(["mp3read " + winpath(c[1]) for c in cases]))
        for (peer, path), result in zip(cases, results):
            with self.subTest(peer):
                self.assertEqual(["Café Crème".encode(), "Ærø".encode(), "Déjà vu".encode()],
                                 result.fields()[:3])

    def test_albumofanotherwriterkeptonretag(self):
        path, audio = self.mp3("album.mp3")
        subprocess.run(["id3v2", "-1", "-t", "Old", "-a", "Old", "-A", "Old Album", "-T", "2",
                        path], check=True)
        self.tavset(path, [("title", "New Title"), ("artist", "New Artist"), ("year", "2001"),
                           ("comment", "c"), ("track", "4"), ("genre", "Rock")])
        with open(path, "rb") as f:
            after = f.read()
        self.assertEqual(audio, after[:len(audio)])
        self.assertEqual(len(audio) + 128, len(after))
        self.assertEqual(tagblock(b"New Title", b"New Artist", b"Old Album", b"2001", b"c", 4, 17),
                         after[-128:])
        self.assertEqual([b"New Title", b"Old Album", b"4"],
                         [taglibread(path)[k] for k in (b"title", b"album", b"track")])
        mut = mutagenread(path)
        self.assertEqual(["New Title", "Old Album", "4"], [mut[k] for k in ("title", "album", "track")])

    def test_peertagsreadbytavisk(self):
        names = winedll.genrenames()
        self.assertEqual(192, len(names))
        cases = []
        path, _ = self.mp3("taglib.mp3")
        subprocess.run([peerkit.taglibpeer, "write", path, "TagLib Title", "TagLib Artist", "TL Album",
                        "1987", "from TagLib", "12", "67"], check=True)
        cases.append(("taglib", path, 67, b"from TagLib"))
        path, _ = self.mp3("mutagen.mp3")
        tags = mutagen.id3.ID3()
        for frame in (mutagen.id3.TIT2(encoding=0, text="Mutagen Title"),
                      mutagen.id3.TPE1(encoding=0, text="Mutagen Artist"),
                      mutagen.id3.TALB(encoding=0, text="MG Album"),
                      mutagen.id3.TDRC(encoding=0, text="1987"),
                      mutagen.id3.COMM(encoding=0, lang="eng", desc="ID3v1 Comment",
                                       text="from mutagen"),
                      mutagen.id3.TRCK(encoding=0, text="12"),
                      mutagen.id3.TCON(encoding=0, text="(113)")):
            tags.add(frame)
        tags.save(path, v1=2)
        # mutagen 1.46 copies a comment into its ID3v1 block only from a frame
        # keyed plainly "COMM", which a described comment never is: it writes none
        cases.append(("mutagen", path, 113, b"NULL"))
        results = replies(run(["mp3read " + winpath(c[1]) for c in cases]))
        for (peer, path, code, comment), result in zip(cases, results):
            with self.subTest(peer=peer):
                f = result.fields()
                label = "TagLib" if peer == "taglib" else "Mutagen"
                short = "TL" if peer == "taglib" else "MG"
                self.assertEqual([(label + " Title").encode(), (label + " Artist").encode(),
                                  (short + " Album").encode()], f[:3])
                self.assertEqual(code, names.index(f[3].decode()))  # compared as codes
                self.assertEqual([b"12", b"1987", comment], f[4:])

    def test_loadthensetkeepseverybyte(self):
        # blocks as other taggers write them, loaded and written back with nothing
        # changed: the file byte for byte; then one field changed: only its bytes
        cases = []
        path, _ = self.mp3("id3v2.mp3")
        subprocess.run(["id3v2", "-1", "-t", "Title", "-a", "Artist", "-A", "Album", "-y", "1999",
                        "-c", "Comment", "-T", "3", "-g", "0", path], check=True)
        cases.append(("id3v2", path))
        path, _ = self.mp3("eyed3.mp3")
        subprocess.run(["eyeD3", "--quiet", "--v1", "-t", "Café", "-a", "Ærø", "-A", "Album",
                        "-c", "Comment", "-n", "4", "-G", "Jazz", path], check=True,
                       capture_output=True)
        cases.append(("eyeD3", path))
        path, _ = self.mp3("mutagen.mp3")
        tags = mutagen.id3.ID3()
        tags.add(mutagen.id3.TIT2(encoding=3, text="Mutagen Title"))
        tags.add(mutagen.id3.TCON(encoding=3, text="(148)"))
        tags.save(path, v1=2)
        cases.append(("mutagen", path))
        path, _ = self.mp3("taglib.mp3")
        subprocess.run([peerkit.taglibpeer, "write", path, "TagLib Title", "Artist", "Album", "1987",
                        "a comment", "12", "255"], check=True)
        cases.append(("taglib", path))
        path = os.path.join(self.dir, "lame.mp3")
        winedll.makemp3(path + ".raw")
        subprocess.run(["lame", "--quiet", "--decode", path + ".raw", path + ".wav"], check=True)
        subprocess.run(["lame", "--quiet", "--id3v1-only", "--tt", "Lame Title", "--ta", "Lame",
                        "--tc", "c" * 30, "--tg", "Blues", path + ".wav", path], check=True)
        cases.append(("lame", path))
        for peer, path in cases:
            with self.subTest(peer):
                with open(path, "rb") as f:
                    before = f.read()
                self.assertEqual(b"TAG", before[-128:-125])
                got = replies(run(["mp3read " + winpath(path), "mp3set load " + winpath(path),
                                   "mp3set set " + winpath(path)]))
                self.assertEqual(got[0].data, got[1].data)
                self.assertEqual(b"S:DONE", got[2].data)
                with open(path, "rb") as f:
                    self.assertEqual(before, f.read())
                got = replies(run(["mp3set load " + winpath(path), "mp3set artist New Artist",
                                   "mp3set set " + winpath(path)]))
                self.assertEqual(b"S:DONE", got[2].data)
                with open(path, "rb") as f:
                    after = f.read()
                want = before[:-95] + b"New Artist".ljust(30, b"\0") + before[-65:]
                self.assertEqual(want, after)

    def test_apetagof131bytessurvivesaset(self):
        path, audio = self.mp3("ape.mp3")
        ape = mutagen.apev2.APEv2()
        ape["Title"] = "x" * 53  # 32 + 8 + 6 + 53 + 32: the tag is exactly 131 bytes
        ape.save(path)
        with open(path, "rb") as f:
            before = f.read()
        self.assertEqual(b"APETAGEX", before[-131:-123])
        self.assertEqual(b"TAG", before[-128:-125])
        self.assertEqual([b"E:NO_TAG"], [r.data for r in replies(run(["mp3read " + winpath(path)]))])
        self.tavset(path, [("title", "After APE"), ("artist", "A"), ("year", "2000"),
                           ("comment", "c"), ("track", "1"), ("genre", "2")])
        with open(path, "rb") as f:
            after = f.read()
        self.assertEqual(before, after[:-128])
        self.assertEqual("x" * 53, str(mutagen.apev2.APEv2(path)["Title"]))
        self.assertEqual(b"After APE", taglibread(path)[b"title"])


if __name__ == "__main__":
    unittest.main()
