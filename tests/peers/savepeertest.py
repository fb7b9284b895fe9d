"""savepeertest.py - mp3set save over files that the peers tagged, checked by the peers.

Each file is tagged by a peer (mutagen, eyeD3, id3v2, lame, ffmpeg, TagLib) with a picture,
a TXXX frame, several COMMs and a PRIV frame where the peer writes them, and little or no
padding; tavisk.dll then saves new values into it under wine through clientsim. Afterwards
mutagen and TagLib read the new values; every frame that no field owns is byte for byte as
it was, in its order; the audio is byte for byte as it was and decodes to the same samples;
mp3tags and mp3read show the new values; a save in place leaves the size as it was, and a
file written anew leaves no other file in its folder.
"""
import os
import subprocess
import unittest

import mutagen.id3 as id3

import peerkit
import winedll
from winedll import replies, run, v2frames, v2size, winpath


# the fields a save owns: their frames may change, no other
SHOWN = {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "TRCK", "TCON"}

VALUES = {"title": "Neue Straße — 日本語", "artist": "Ærø Band", "album": "New Album",
          "year": "2024", "track": "7", "genre": "Rock", "comment": "saved by tavisk"}
# as long as a line of the client's smallest buffer lets a value be
LONGCOMMENT = "a comment too long for little padding " * 22


# wine, and TagLib's side built for the suite
setUpModule, tearDownModule = peerkit.start, peerkit.stop


def commentdesc(frame):
    """The description of a COMM frame's bytes (after its encoding and language)."""
    content = frame[10:]
    rest = content[4:]
    if content[0] in (1, 2):
        end = next((i for i in range(0, len(rest) - 1, 2) if rest[i:i + 2] == b"\0\0"), len(rest))
        return rest[:end].decode("utf-16" if content[0] == 1 else "utf-16-be", "replace")
    return rest.split(b"\0", 1)[0].decode("latin-1")


def owned(ident, frame):
    return ident in SHOWN or (ident == "COMM" and commentdesc(frame) == "")


def unowned(data):
    return [f for ident, f in v2frames(data) if not owned(ident, f)]


def audio(data):
    """The bytes after the ID3v2 tag and before the ID3v1 block."""
    end = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    return data[v2size(data):end]


def contents(path):
    with open(path, "rb") as f:
        return f.read()


def pcm(path):
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-"],
                          check=True, capture_output=True).stdout


class savepeertest(winedll.scratchcase):
    def mp3(self, name):
        folder = os.path.join(self.dir, name)
        os.mkdir(folder)
        path = os.path.join(folder, "song.mp3")
        winedll.makemp3(path)
        return path

    def peerfiles(self):
        """(name, path) for each file a peer tagged."""
        files = []
        png = os.path.join(self.dir, "cover.png")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                        "testsrc=size=64x64", "-frames:v", "1", png], check=True)
        for v in (3, 4):
            path = self.mp3("mutagen%d" % v)
            t = id3.ID3()
            t.add(id3.TIT2(encoding=1, text="Blue in Green"))
            t.add(id3.TPE1(encoding=0, text="Miles Davis"))
            t.add(id3.APIC(encoding=0, mime="image/png", type=3, desc="", data=b"\x89PNG" * 3000))
            t.add(id3.TXXX(encoding=1, desc="REPLAYGAIN_TRACK_GAIN", text="-6.2 dB"))
            t.add(id3.PRIV(owner="WM/MediaClassPrimaryID", data=b"\x01\x02\x03\x04"))
            t.add(id3.UFID(owner="http://musicbrainz.org", data=b"abc-123"))
            t.add(id3.TRCK(encoding=0, text="3/12"))
            t.add(id3.TDRC(encoding=0, text="1959-08-17"))
            t.add(id3.COMM(encoding=1, lang="eng", desc="iTunNORM", text=" 0000021A 000002C4"))
            t.add(id3.COMM(encoding=1, lang="eng", desc="", text="Modal"))
            t.add(id3.COMM(encoding=0, lang="deu", desc="Notiz", text="leise"))
            t.save(path, v2_version=v, v1=2 if v == 3 else 0, padding=lambda info: 0)
            files.append(("mutagen v2.%d, no padding" % v, path))
        for v in ("2.3", "2.4"):
            path = self.mp3("eyed3" + v)
            subprocess.run(["eyeD3", "--quiet", "--to-v" + v, "-t", "Eye Title", "-a", "Eye Artist",
                            "-A", "Eye Album", "-G", "Jazz", "-n", "4", "-Y", "2001",
                            "-c", "eye comment", "--add-comment", "other:Notes:eng",
                            "--user-text-frame", "MOOD:calm", "--add-image", png + ":FRONT_COVER",
                            "--unique-file-id", "tavisk:1234", "--max-padding", "64", path],
                           check=True, capture_output=True)
            files.append(("eyeD3 v" + v, path))
        path = self.mp3("id3v2")
        subprocess.run(["id3v2", "-2", "-t", "Id3v2 Title", "-a", "Tool", "-A", "Album", "-g", "8",
                        "-T", "4/9", "-y", "1999", "-c", "a comment", "--TXXX", "MOOD:calm",
                        "--COMM", "Notes:other:eng", path], check=True)
        files.append(("id3v2", path))
        wav = os.path.join(self.dir, "tone.wav")
        subprocess.run(["lame", "--quiet", "--decode", self.mp3("raw"), wav], check=True)
        path = os.path.join(self.mp3("lame"))
        subprocess.run(["lame", "--quiet", "--add-id3v2", "--tt", "Lame Title", "--ta", "Lame Artist",
                        "--tl", "Lame Album", "--ty", "2003", "--tn", "5/10", "--tg", "Jazz",
                        "--tc", "lame comment", "--ti", png, "--tv", "TXXX=MOOD=calm", wav, path],
                       check=True)
        files.append(("lame", path))
        for v in (3, 4):
            path = self.mp3("ffmpeg%d" % v)
            raw = path + ".raw.mp3"
            os.rename(path, raw)
            subprocess.run(["ffmpeg", "-nostdin", "-y", "-v", "error", "-i", raw, "-i", png, "-map", "0",
                            "-map", "1", "-c", "copy", "-disposition:v", "attached_pic",
                            "-id3v2_version", str(v), "-metadata", "title=FF Title",
                            "-metadata", "artist=FF Artist", "-metadata", "genre=Blues",
                            "-metadata", "track=2/3", "-metadata", "date=2005",
                            "-metadata", "mood=calm", "-metadata", "comment=ff comment", path],
                           check=True, capture_output=True)
            os.remove(raw)
            files.append(("ffmpeg v2.%d" % v, path))
        for mode, name in (("write2", "TagLib v2.4"), ("write23", "TagLib v2.3")):
            path = self.mp3(mode)
            subprocess.run([peerkit.taglibpeer, mode, path, "TagLib Title", "TagLib Artist", "TL Album",
                            "1987", "from TagLib", "12", "Psybient"], check=True)
            files.append((name, path))
        return files

    def save(self, files, values):
        lines = []
        for path in files:
            lines += ["mp3set %s %s" % (k, v) for k, v in values.items()]
            lines += ["mp3set save " + winpath(path), "mp3set why", "mp3tags " + winpath(path),
                      "mp3read " + winpath(path)]
        got = replies(run(lines))
        each = len(values) + 4
        return [got[i * each:(i + 1) * each] for i in range(len(files))]

    def check(self, name, path, before, got, values):
        after = contents(path)
        self.assertEqual(b"S:DONE", got[len(values)].data, got[len(values) + 1].data)
        tags = id3.ID3(path, translate=False)
        self.assertEqual(before[3], after[3], "the version changed")
        self.assertEqual(values["title"], str(tags["TIT2"]))
        self.assertEqual(values["artist"], str(tags["TPE1"]))
        self.assertEqual(values["album"], str(tags["TALB"]))
        year = tags.getall("TDRC") or tags.getall("TYER")
        self.assertEqual(values["year"], str(year[0])[:4])
        self.assertEqual(values["track"], str(tags["TRCK"]).split("/")[0])
        self.assertEqual([values["genre"]], [str(g) for g in tags["TCON"].text])
        comments = [c for c in tags.getall("COMM") if c.desc == ""]
        self.assertEqual([values["comment"]], [str(c) for c in comments])
        taglib = subprocess.run([peerkit.taglibpeer, "read2", path], check=True, capture_output=True,
                                text=True).stdout.splitlines()
        for key in ("title", "artist", "album", "year", "track", "genre", "comment"):
            self.assertIn("%s=%s" % (key, values[key]), taglib)
        self.assertEqual(unowned(before), unowned(after))
        self.assertEqual(audio(before), audio(after))
        shown = got[len(values) + 2].fields()
        self.assertEqual([values[k].encode()[:180] for k in ("title", "artist", "album", "genre",
                                                             "track", "year")],
                         shown[:6])
        read = got[len(values) + 3].fields()
        blockless = before[-128:-125] != b"TAG"
        # a file with an ID3v2 tag and no block gets none: players show the ID3v2 tag
        if blockless:
            self.assertEqual([b"E:NO_TAG"], read)
        else:
            self.assertEqual([got[0].data, got[1].data, got[2].data, b"Rock", b"7", b"2024"],
                             read[:6])
        inplace = v2size(after) == v2size(before)
        if inplace:
            self.assertEqual(len(before), len(after), "in place, the same size")
        self.assertEqual(["song.mp3"], os.listdir(os.path.dirname(path)))
        return inplace

    def test_saveinpeerfiles(self):
        files = self.peerfiles()
        befores = {p: contents(p) for _, p in files}
        samples = {p: pcm(p) for _, p in files}
        # the values, then a comment no padding holds: in place where it fits, then anew
        ways = []
        for values in (VALUES, dict(VALUES, comment=LONGCOMMENT)):
            results = self.save([p for _, p in files], values)
            for (name, path), got in zip(files, results):
                with self.subTest(peer=name, comment=len(values["comment"])):
                    ways.append(self.check(name, path, befores[path], got, values))
                    self.assertEqual(samples[path], pcm(path))
            befores = {p: contents(p) for _, p in files}
        # both ways were taken: in place, and a file written anew
        self.assertIn(True, ways)
        self.assertIn(False, ways)


if __name__ == "__main__":
    unittest.main()
