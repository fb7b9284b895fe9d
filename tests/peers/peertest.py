"""peertest.py - tags written by tavisk.dll, read by TagLib and mutagen, and the other way round.

tavisk.dll runs under wine through the project's host program; TagLib (through
a small native program built here) and mutagen run natively on the same files.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host"))
import winehost  # noqa: E402
from winehost import replies, run, winpath  # noqa: E402

import mutagen.apev2  # noqa: E402
import mutagen.id3  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
peerdir = None
taglibpeer = None


def setUpModule():
    global peerdir, taglibpeer
    winehost.start()
    peerdir = tempfile.mkdtemp(prefix="tavisk-peer-")
    taglibpeer = os.path.join(peerdir, "taglibpeer")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "taglib"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["g++", "-O1", "-o", taglibpeer, os.path.join(HERE, "taglibpeer.cpp")] + flags,
                   check=True)


def tearDownModule():
    winehost.stop()
    shutil.rmtree(peerdir, ignore_errors=True)


def genrecodes():
    """tavisk's genre names by code, from its own table."""
    with open(os.path.join(HERE, "..", "..", "src", "tag", "genres.cpp")) as f:
        table = f.read().split("= {", 1)[1].split("};", 1)[0]
    return [line.strip()[1:-2] for line in table.splitlines() if line.strip().startswith('"')]


def taglibread(path):
    out = subprocess.run([taglibpeer, "read", path], check=True, capture_output=True).stdout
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
        return path, winehost.makemp3(path)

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

    def test_commentof29characters(self):
        # byte 125 holds the 29th character: to the peers the block is ID3v1.0
        path, audio = self.mp3("c29.mp3")
        c29 = "abcdefghijklmnopqrstuvwxyz123"
        self.tavset(path, [("title", "T"), ("artist", "A"), ("year", "2000"), ("comment", c29),
                           ("track", "7"), ("genre", "1")])
        self.assertaudiokept(path, audio)
        taglib = taglibread(path)
        self.assertEqual(c29.encode() + b"\x07", taglib[b"comment"])  # the track byte joins it
        self.assertEqual(b"0", taglib[b"track"])
        mut = mutagenread(path)
        self.assertEqual(c29, mut["comment"])  # mutagen still takes byte 126 as the track
        self.assertEqual("7", mut["track"])
        out = replies(run(["mp3read " + winpath(path)]))[0].fields()
        self.assertEqual([c29.encode(), b"7"], [out[6], out[4]])

    def test_peertagsreadbytavisk(self):
        names = genrecodes()
        self.assertEqual(149, len(names))
        cases = []
        path, _ = self.mp3("taglib.mp3")
        subprocess.run([taglibpeer, "write", path, "TagLib Title", "TagLib Artist", "TL Album",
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
