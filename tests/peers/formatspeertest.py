"""formatspeertest.py - mp3tags on every format a player plays, against mutagen, TagLib and
ffprobe on the same files (formatkit's, made and tagged at test time).

Each field of the reply is held to what each peer reads from the file, in the reply's
forms: several values of a text field joined with " / ", the genre, track, year and disc
as their first value (the track and the disc their number, the year its first four
characters), text cut at 180 bytes where a character ends; the eighth field names the
format's tag. On an MP3, each field comes from the first of ID3v2, APEv2 and ID3v1 that
holds it. Runs the DLL under wine (TAVISK_DLL, TAVISK_CLIENT) or, natively, the core
through corecli (TAVISK_CORECLI).
"""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import mutagen
import mutagen.aiff
import mutagen.wave
from mutagen import apev2, asf, flac, id3, mp4, oggopus, oggvorbis

import formatkit
import peerkit

import winedll

CORECLI = os.environ.get("TAVISK_CORECLI")

_dir = None
files = []
TEXTFIELDS = ("title", "artist", "album", "comment", "albumartist")
ORDER = ("title", "artist", "album", "genre", "track", "year", "comment")
NAMES = {"flac": "FLAC", "vorbis": "Vorbis", "opus": "Opus", "aac": "MP4", "alac": "MP4",
         "wma": "ASF", "wav": "ID3v2.4", "aiff": "ID3v2.4", "apeonly": "APEv2",
         "apeblock": "APEv2+ID3v1", "all": "ID3v2.3+APEv2+ID3v1"}


def setUpModule():
    global _dir, files
    if CORECLI:
        peerkit.buildtaglib()
    else:
        peerkit.start()
    _dir = tempfile.mkdtemp(prefix="tavisk-formats-")
    files = formatkit.fileset(_dir)


def tearDownModule():
    peerkit.stop(wine=not CORECLI)
    shutil.rmtree(_dir, ignore_errors=True)


def call(lines):
    """Each line's reply (bytes), natively or through the DLL."""
    if CORECLI:
        text = "".join(l + "\n" for l in lines).encode("utf-8")
        out = subprocess.run([CORECLI], input=text, capture_output=True, check=True).stdout
        return [winedll.unescape(l.split(" = 3 ok ", 1)[1])
                for l in out.decode("ascii").splitlines()]
    sent = [l.replace(_dir, winedll.winpath(_dir)) for l in lines]
    return [r.data for r in winedll.replies(winedll.run(sent))]


def number(text):
    m = re.match(r"\s*0*(\d+)", text)
    return m.group(1) if m else None


def replyform(values):
    """A peer's values of each field in the reply's forms; None for a field it lacks."""
    out = {}
    for k in ORDER + ("albumartist", "disc"):
        v = [x for x in values.get(k, []) if x]
        if not v:
            out[k] = None
        elif k in TEXTFIELDS:
            text = " / ".join(v).encode("utf-8")
            cut = text[:180]
            while cut and len(cut) < len(text) and (text[len(cut)] & 0xC0) == 0x80:
                cut = cut[:-1]
            out[k] = cut.decode("utf-8")
        elif k in ("track", "disc"):
            out[k] = number(v[0])
        elif k == "year":
            out[k] = v[0][:4]
        else:
            out[k] = v[0]
    return out


def id3values(tags):
    def text(frame):
        return [str(x) for x in tags[frame].text] if frame in tags else []
    comments = [c for c in tags.getall("COMM") if c.desc == ""]
    return {"title": text("TIT2"), "artist": text("TPE1"), "album": text("TALB"),
            "genre": [str(g) for g in tags["TCON"].genres] if "TCON" in tags else [],
            "track": text("TRCK"), "year": text("TDRC"),
            "comment": [str(x) for x in comments[0].text] if comments else [],
            "albumartist": text("TPE2"), "disc": text("TPOS")}


def apevalues(tags):
    def text(key):
        return list(tags[key]) if key in tags else []
    return {"title": text("Title"), "artist": text("Artist"), "album": text("Album"),
            "genre": text("Genre"), "track": text("Track"), "year": text("Year"),
            "comment": text("Comment"), "albumartist": text("Album Artist"),
            "disc": text("Disc")}


def mutagenvalues(name, path):
    """What mutagen reads of each field, as lists of text."""
    if name in ("flac", "vorbis", "opus"):
        f = {"flac": flac.FLAC, "vorbis": oggvorbis.OggVorbis, "opus": oggopus.OggOpus}[name](path)
        get = lambda k: f.tags.get(k, [])
        return {"title": get("title"), "artist": get("artist"), "album": get("album"),
                "genre": get("genre"), "track": get("tracknumber"), "year": get("date"),
                "comment": get("comment"), "albumartist": get("albumartist"),
                "disc": get("discnumber")}
    if name in ("aac", "alac"):
        t = mp4.MP4(path).tags
        get = lambda k: [str(x) for x in t.get(k, [])]
        pair = lambda k: ["%d/%d" % t[k][0]] if k in t else []
        return {"title": get("\xa9nam"), "artist": get("\xa9ART"), "album": get("\xa9alb"),
                "genre": get("\xa9gen"), "track": pair("trkn"), "year": get("\xa9day"),
                "comment": get("\xa9cmt"), "albumartist": get("aART"), "disc": pair("disk")}
    if name == "wma":
        t = asf.ASF(path).tags
        get = lambda k: [str(x) for x in t.get(k, [])]
        return {"title": get("Title"), "artist": get("Author"), "album": get("WM/AlbumTitle"),
                "genre": get("WM/Genre"), "track": get("WM/TrackNumber"), "year": get("WM/Year"),
                "comment": get("Description"), "albumartist": get("WM/AlbumArtist"),
                "disc": get("WM/PartOfSet")}
    if name in ("wav", "aiff"):
        kind = mutagen.wave.WAVE if name == "wav" else mutagen.aiff.AIFF
        return id3values(kind(path).tags)
    # an MP3: ID3v2, then APEv2, then ID3v1, field by field
    layers = []
    try:
        layers.append(id3values(id3.ID3(path, load_v1=False)))
    except id3.ID3NoHeaderError:
        pass
    try:
        layers.append(apevalues(apev2.APEv2(path)))
    except apev2.APENoHeaderError:
        pass
    with open(path, "rb") as f:
        f.seek(-128, 2)
        block = f.read(128)
    if block[:3] == b"TAG":
        layers.append({"title": [block[3:33].rstrip(b"\0 ").decode("latin-1")]})
    merged = {}
    for k in ORDER + ("albumartist", "disc"):
        for layer in layers:
            if [x for x in layer.get(k, []) if x]:
                merged[k] = layer[k]
                break
    return merged


def taglibvalues(path):
    out = subprocess.run([peerkit.taglibpeer, "any", path], check=True, capture_output=True,
                         text=True).stdout
    names = {"TITLE": "title", "ARTIST": "artist", "ALBUM": "album", "GENRE": "genre",
             "TRACKNUMBER": "track", "DATE": "year", "COMMENT": "comment",
             "ALBUMARTIST": "albumartist", "DISCNUMBER": "disc"}
    values = {}
    for line in out.splitlines():
        key, _, value = line.partition("=")
        if key in names:
            values.setdefault(names[key], []).append(value)
    return values


def ffprobevalues(path):
    out = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_format", "-show_streams",
                                     "-of", "json", path], check=True, capture_output=True,
                                    text=True).stdout)
    tags = {}
    for s in out.get("streams", []) + [out.get("format", {})]:
        tags.update({k.lower(): v for k, v in s.get("tags", {}).items()})
    get = lambda k: [tags[k]] if k in tags else []
    return {"title": get("title"), "album": get("album"), "genre": get("genre"),
            "track": get("track"), "year": get("date") or get("year"), "disc": get("disc")}


def replies():
    got = call(["mp3tags " + p for _, p in files])
    out = {}
    for (name, _), reply in zip(files, got):
        fields = reply.decode("utf-8").split("\x01")
        out[name] = fields
    return out


class formatstest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.replies = replies()

    def check(self, peer, values, name, only=None):
        fields = self.replies[name]
        self.assertEqual(10, len(fields), fields)
        want = replyform(values)
        shown = dict(zip(ORDER, fields[:7]))
        shown["albumartist"], shown["disc"] = fields[8], fields[9]
        for k in only or want:
            if k not in want or (peer != "mutagen" and want[k] is None):
                continue  # a peer that does not read a field says nothing of it
            with self.subTest(peer=peer, file=name, field=k):
                self.assertEqual(want[k] if want[k] is not None else "NULL", shown[k])

    def test_everyformatagainstmutagen(self):
        for name, path in files:
            self.check("mutagen", mutagenvalues(name, path), name)
            with self.subTest(file=name):
                self.assertEqual(NAMES[name], self.replies[name][7])

    def test_everyformatagainsttaglib(self):
        for name, path in files:
            # TagLib shows an MP3's ID3v2 tag alone where it has one, else its APE tag
            only = ("title",) if name == "all" else None
            self.check("taglib", taglibvalues(path), name, only)

    def test_everyformatagainstffprobe(self):
        for name, path in files:
            if name in ("all", "apeonly", "apeblock"):
                continue  # ffprobe reads no APEv2 tag of an MP3
            self.check("ffprobe", ffprobevalues(path), name)


CODECS = {"flac": "FLAC", "vorbis": "Vorbis", "opus": "Opus", "aac": "AAC", "alac": "ALAC",
          "wma": "WMA", "wav": "PCM", "aiff": "PCM"}


def ffprobeaudio(path):
    out = json.loads(subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0",
                                     "-show_streams", "-of", "json", path], check=True,
                                    capture_output=True, text=True).stdout)["streams"][0]
    return float(out["duration"]), int(out["sample_rate"]), int(out["channels"])


class audiotest(unittest.TestCase):
    def test_everyformatslengthrateandchannels(self):
        others = [(n, p) for n, p in files if n in CODECS]
        got = call(["mp3info " + p for _, p in others])
        for (name, path), reply in zip(others, got):
            with self.subTest(file=name):
                fields = reply.decode("ascii").split("\x01")
                self.assertEqual(7, len(fields), fields)
                ms, kbps, rate = int(fields[0]), int(fields[1]), int(fields[2])
                m = mutagen.File(path).info
                seconds, probedrate, channels = ffprobeaudio(path)
                # mutagen's length, which for MP4 is mdhd's with the encoder's priming;
                # ffprobe's, which leaves the priming out, within one AAC frame of it
                # (ffprobe gives a WMA file its last packet's time, 1.2 s for 1 s of tone,
                # where mutagen and tavisk take the play duration less the preroll)
                self.assertLessEqual(abs(ms - m.length * 1000), 1, (ms, m.length))
                if name != "wma":
                    self.assertLessEqual(abs(ms - seconds * 1000), 1024 * 1000 / rate + 1,
                                         (ms, seconds))
                self.assertEqual(probedrate, rate)
                self.assertEqual({1: "Mono", 2: "Stereo"}[channels], fields[3])
                self.assertEqual(CODECS[name], fields[5])
                # the bitrate players show where the peers agree on one
                if name in ("vorbis", "flac", "wma", "wav", "aiff"):
                    self.assertLessEqual(abs(kbps - m.bitrate / 1000), 1, (kbps, m.bitrate))


def copyof(name, tag):
    src = dict(files)[name]
    path = os.path.join(_dir, "%s-%s%s" % (name, tag, os.path.splitext(src)[1]))
    shutil.copyfile(src, path)
    return path


def edit(path, *lines):
    """mp3edit of the lines on path, then save: its reply, and the why it carries."""
    sep = "\\x{01}" if CORECLI else "\x01"
    reply = call(["mp3edit " + sep.join((path,) + lines + ("save",))])[0]
    done, _, why = reply.partition(b"\x01")
    return done, why


class apesavetest(unittest.TestCase):
    def test_asaveshowsplayerswhatitwrote(self):
        long = "A title that makes the APE tag grow past its old size, " * 3
        cases = [("apeonly", ("title " + long,), {"Title": long}),
                 ("apeonly", ("title T",), {"Title": "T"}),  # the tag shrinks
                 ("apeblock", ("artist Chet Baker", "disc 2"), {"Artist": "Chet Baker",
                                                                 "Disc": "2/2"}),
                 ("all", ("album Sketches of Spain", "comment NULL"),
                  {"Album": "Sketches of Spain", "Comment": None})]
        for i, (name, lines, want) in enumerate(cases):
            with self.subTest(file=name, lines=lines):
                path = copyof(name, "save%d" % i)
                before = apev2.APEv2(path)
                with open(path, "rb") as f:
                    old = f.read()
                reply, why = edit(path, *lines)
                self.assertEqual(b"S:DONE", reply, why)
                after = apev2.APEv2(path)
                for key in before.keys():
                    if key not in want:  # every other item as it was, the cover's bytes too
                        self.assertEqual(before[key].value, after[key].value, key)
                for key, value in want.items():
                    if value is None:
                        self.assertNotIn(key, after)
                    else:
                        self.assertEqual(value, str(after[key]))
                with open(path, "rb") as f:
                    new = f.read()
                # the audio as it was, and a block only where the file had one
                audio = old[:old.find(b"APETAGEX") - 32] if name != "all" else None
                if audio is not None:
                    self.assertTrue(new.startswith(audio))
                self.assertEqual(old[-128:-125] == b"TAG", new[-128:-125] == b"TAG")
                # what mp3tags shows is what was written
                fields = call(["mp3tags " + path])[0].decode("utf-8").split("\x01")
                for key, value in want.items():
                    k = {"Title": 0, "Artist": 1, "Album": 2, "Comment": 6, "Disc": 9}[key]
                    shown = number(value) if key == "Disc" else value[:180] if value else "NULL"
                    self.assertEqual(shown, fields[k])

    def test_anotherkindisneverwritten(self):
        for name, path in files:
            if name not in CODECS:
                continue
            with self.subTest(file=name):
                with open(path, "rb") as f:
                    old = f.read()
                reply, why = edit(path, "title T")
                self.assertEqual(b"E:FAILURE", reply)
                self.assertEqual(b"format", why.split(b":")[0])
                got = call(["mp3set title T", "mp3set artist A", "mp3set year 2001",
                            "mp3set comment C", "mp3set track 1", "mp3set genre Rock",
                            "mp3set set " + path, "mp3set remove " + path])
                # remove takes off an ID3v1 block alone: these files have none
                self.assertEqual([b"E:FAILURE", b"E:NO_TAG"], got[-2:])
                with open(path, "rb") as f:
                    self.assertTrue(old == f.read())


if __name__ == "__main__":
    unittest.main()
