"""tagspeertest.py - mp3tags against mutagen's reading of files that the peers tagged.

Each file is tagged by a peer (mutagen, eyeD3, id3v2, lame, ffmpeg, TagLib) or by hand
where the peers will not write a structure; tavisk.dll reads it under wine through
clientsim, and the model here takes mutagen's frames of the same file through the rules
of mp3tags (the guide's): a field from the ID3v2 frame where it has text, else from the
ID3v1 block, else NULL; encoding 0 as the code page or UTF-8; values of v2.4 joined with
" / "; controls as spaces; text cut at 180 bytes of the reply, the genre at 64.
"""
import os
import subprocess
import unicodedata
import unittest

import mutagen.id3 as id3

import peerkit
import winedll
from winedll import replies, run, winpath

HERE = os.path.dirname(os.path.abspath(__file__))
genrenames = None

# the locales of the code pages played: wine takes its ANSI code page from LC_ALL
LOCALES = {"cp1252": "C.UTF-8", "cp932": "ja_JP.UTF-8", "cp936": "zh_CN.UTF-8"}


def setUpModule():
    global genrenames
    peerkit.start()
    genrenames = winedll.genrenames()


def tearDownModule():
    peerkit.stop()


def controls(text):
    return "".join(" " if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F else c for c in text)


def fieldbytes(raw, codepage, utf8client):
    """Bytes of an encoding-0 frame or an ID3v1 field as the client reads them."""
    if not utf8client:
        return bytes(0x20 if b < 0x20 or b == 0x7F else b for b in raw)
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode(codepage, errors="strict") if codepage != "cp1252" else \
            "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b) for b in raw)
    return controls(text).encode("utf-8")


def textbytes(text, codepage, utf8client):
    """Unicode text (encodings 1 to 3) as the client reads it."""
    text = controls(text)
    return text.encode("utf-8") if utf8client else text.encode(codepage, errors="replace")


def cut(b, limit, codepage, utf8client):
    if len(b) <= limit:
        return b
    text = b.decode("utf-8" if utf8client else codepage)
    out, n = "", 0
    for ch in text:
        size = len(ch.encode("utf-8" if utf8client else codepage))
        if n + size > limit:
            if unicodedata.combining(ch) and utf8client:
                out = out[:-1]
            break
        out += ch
        n += size
    return out.encode("utf-8" if utf8client else codepage)


def v1block(data):
    if len(data) < 128 or data[-128:-125].upper() != b"TAG":
        return None
    if data[-128:-123] == b"TAGEX" and len(data) >= 131 and data[-131:-128] == b"APE":
        return None
    b = data[-128:]
    z = lambda s: s.split(b"\0", 1)[0]
    return {"title": z(b[3:33]), "artist": z(b[33:63]), "album": z(b[63:93]),
            "year": z(b[93:97]), "comment": z(b[97:126]), "track": b[126], "genre": b[127]}


def model(path, codepage, utf8client):
    with open(path, "rb") as f:
        data = f.read()
    v1 = v1block(data)
    try:
        tags = id3.ID3(path, translate=False)
        major = tags.version[1]
    except id3.ID3NoHeaderError:
        tags, major = None, 0

    def frames(*names):
        return [fr for name in names for fr in (tags.getall(name) if tags else [])]

    def values(fr, every):
        text = [str(t) for t in fr.text]
        return text if every else text[:1]

    def shown(fr, every):
        vals = values(fr, every)
        if fr.encoding == 0:
            return b" / ".join(fieldbytes(v.encode("latin-1"), codepage, utf8client) for v in vals)
        return textbytes(" / ".join(vals), codepage, utf8client)

    every = major == 4
    out = []
    for key, names in (("title", ("TIT2", "TT2")), ("artist", ("TPE1", "TP1")),
                       ("album", ("TALB", "TAL"))):
        got = frames(*names)
        b = shown(got[0], every) if got else b""
        if b.strip(b" "):
            out.append(cut(b, 180, codepage, utf8client))
        elif v1 and v1[key]:
            out.append(fieldbytes(v1[key], codepage, utf8client))
        else:
            out.append(b"NULL")
    got = frames("TCON", "TCO")
    if got:
        b = shown(got[0], False)
        t = b.decode("utf-8" if utf8client else codepage)
        import re
        m = re.match(r"^\((\d{1,4})\)|^(\d{1,4})$", t)
        if t.startswith("(("):
            b = b[1:]
        if m:
            code = int(m.group(1) or m.group(2))
            b = (genrenames[code] if code < 192 else "Unknown").encode()
        elif re.match(r"^\(?RX\)?$", t):
            b = b"Remix"
        elif re.match(r"^\(?CR\)?$", t):
            b = b"Cover"
        out.append(cut(b, 64, codepage, utf8client) or b"NULL")
    elif v1:
        out.append(genrenames[v1["genre"]].encode() if v1["genre"] < 192 else b"Unknown")
    else:
        out.append(b"NULL")
    got = frames("TRCK", "TRK")
    digits = ""
    if got:
        t = str(got[0].text[0]).lstrip(" ").lstrip("0")
        while t and t[0].isdigit() and len(digits) < 9:
            digits, t = digits + t[0], t[1:]
    out.append(digits.encode() if digits else
               (str(v1["track"]).encode() if v1 and v1["track"] else b"NULL"))
    got = frames("TYER", "TDRC", "TYE") if major < 4 else frames("TDRC", "TYER")
    year = b""
    if got:
        fr = got[0]
        year = shown(fr, False).decode("utf-8" if utf8client else codepage)[:4]
        year = year.encode("utf-8" if utf8client else codepage)
    out.append(year or (fieldbytes(v1["year"], codepage, utf8client) if v1 and v1["year"]
                        else b"NULL"))
    got = [fr for fr in frames("COMM", "COM") if fr.desc == ""]
    b = shown(got[0], every) if got else b""
    if b.strip(b" "):
        out.append(cut(b, 180, codepage, utf8client))
    elif v1 and v1["comment"]:
        out.append(fieldbytes(v1["comment"], codepage, utf8client))
    else:
        out.append(b"NULL")
    words = (["ID3v2.%d" % major] if major else []) + (["ID3v1"] if v1 else [])
    if not words:
        return b"E:NO_TAG"
    return b"\x01".join(out + ["+".join(words).encode()])


class tagspeertest(winedll.scratchcase):
    def mp3(self, name):
        path = os.path.join(self.dir, name)
        winedll.makemp3(path)
        return path

    def peerfiles(self):
        """(name, path) for each file a peer tagged, by every peer and kind."""
        files = []
        picture = b"\x89PNG" + b"\xff\xd8" * 150000  # 300 KB
        for v in (3, 4):
            for where in ("after", "before"):
                path = self.mp3("mutagen%d%s.mp3" % (v, where))
                t = id3.ID3()
                if where == "before":
                    t.add(id3.APIC(encoding=0, mime="image/png", type=3, desc="", data=picture))
                t.add(id3.TIT2(encoding=1, text=["Blue in Green"] + (["Take 2"] if v == 4 else [])))
                t.add(id3.TPE1(encoding=0, text="Café Society"))
                t.add(id3.TALB(encoding=3 if v == 4 else 1, text="Kind of Blue ÆØ"))
                t.add(id3.TCON(encoding=0, text=["(8)Jazz"] if v == 3 else ["8", "Rock"]))
                t.add(id3.TRCK(encoding=0, text="03/12"))
                t.add(id3.TDRC(encoding=0, text="1959-08-17"))
                t.add(id3.COMM(encoding=1, lang="eng", desc="iTunNORM", text=" 0000021A"))
                t.add(id3.COMM(encoding=2 if v == 4 else 1, lang="eng", desc="",
                               text="Modal, and slow\tnight"))
                if where == "after":
                    t.add(id3.APIC(encoding=0, mime="image/png", type=3, desc="", data=picture))
                t.save(path, v2_version=v, v1=2 if where == "after" else 0)
                files.append(("mutagen v2.%d, picture %s" % (v, where), path))
        path = self.mp3("eyed3.mp3")
        subprocess.run(["eyeD3", "--quiet", "--to-v2.3", "-t", "Ærø Song", "-a", "Eye Artist",
                        "-A", "Eye Album", "-G", "Rock", "-n", "7", "-Y", "2001", "-c",
                        "eye comment", path], check=True, capture_output=True)
        files.append(("eyeD3", path))
        path = self.mp3("id3v2.mp3")
        subprocess.run(["id3v2", "-2", "-t", "Id3v2 Title", "-a", "Tool", "-A", "Album", "-g", "17",
                        "-T", "4/9", "-y", "1999", "-c", "a comment", path], check=True)
        files.append(("id3v2", path))
        wav = os.path.join(self.dir, "tone.wav")
        raw = self.mp3("raw.mp3")
        subprocess.run(["lame", "--quiet", "--decode", raw, wav], check=True)
        for mode in ("--add-id3v2", "--id3v2-only"):
            path = os.path.join(self.dir, "lame%s.mp3" % mode)
            subprocess.run(["lame", "--quiet", mode, "--tt", "Lame Title", "--ta", "Lame Artist",
                            "--tl", "Lame Album", "--ty", "2003", "--tn", "5", "--tg", "Jazz",
                            "--tc", "lame comment", wav, path], check=True)
            files.append(("lame " + mode, path))
        for v in (3, 4):
            path = os.path.join(self.dir, "ffmpeg%d.mp3" % v)
            subprocess.run(["ffmpeg", "-nostdin", "-y", "-v", "error", "-i", raw, "-c", "copy", "-id3v2_version",
                            str(v), "-metadata", "title=FF Title", "-metadata", "artist=FF Ärtist",
                            "-metadata", "album=FF Album", "-metadata", "genre=Blues",
                            "-metadata", "track=2/3", "-metadata", "date=2005",
                            "-metadata", "comment=ff comment", path], check=True,
                           capture_output=True)
            files.append(("ffmpeg v2.%d" % v, path))
        path = self.mp3("taglib.mp3")
        subprocess.run([peerkit.taglibpeer, "write2", path, "TagLib Title", "TagLib Ärtist", "TL Album",
                        "1987", "from TagLib", "12", "Psybient"], check=True)
        files.append(("TagLib v2.4", path))
        return files

    def handfiles(self):
        """Structures the peers do not write: v2.2, an unsynchronised v2.3 tag."""
        def ss(n):
            return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])

        def tag(major, body, flags=0):
            return b"ID3" + bytes([major, 0, flags]) + ss(len(body) + 8) + body + bytes(8)

        files = []
        v22 = b"".join(i + len(c).to_bytes(3, "big") + c for i, c in (
            (b"TT2", b"\0Two two"), (b"TP1", b"\1\xff\xfeA\0r\0"), (b"TCO", b"\0(17)"),
            (b"COM", b"\0eng\0Older")))
        path = self.file("v22.mp3", tag(2, v22) + b"\xff\xfb\x90\x64" * 200)
        files.append(("hand-made v2.2", path))
        frame = b"TIT2" + (4).to_bytes(4, "big") + b"\0\0" + b"\0\xff\xe9x"
        unsync = frame.replace(b"\xff\xe9", b"\xff\0\xe9")
        path = self.file("unsync.mp3", tag(3, unsync, 0x80) + b"\xff\xfb\x90\x64" * 200)
        files.append(("hand-made unsynchronised v2.3", path))
        return files

    def compare(self, files, codepage):
        env = dict(os.environ, LC_ALL=LOCALES[codepage])
        for version, utf8client in (("7.64", True), ("6.35", False)):
            got = replies(run([":loaddll " + version] +
                              ["mp3tags " + winpath(p) for _, p in files], env=env))
            self.assertEqual(len(files), len(got))
            for (name, path), reply in zip(files, got):
                with self.subTest(peer=name, codepage=codepage, client=version):
                    self.assertEqual("ok", reply.flags)
                    want = model(path, codepage, utf8client)
                    # the eight fields of every release, then the album artist and the
                    # disc, which these files do not hold
                    self.assertEqual(want.split(b"\x01") + [b"NULL", b"NULL"],
                                     reply.data.split(b"\x01"))

    def test_peerfilesinthewesterncodepage(self):
        self.compare(self.peerfiles() + self.handfiles(), "cp1252")

    def test_eastasiancodepages(self):
        # Windows taggers there put the local code page in encoding 0
        cases = {"cp936": "蓝色的绿", "cp932": "青と緑"}
        for codepage, text in cases.items():
            with self.subTest(codepage):
                path = self.mp3("east%s.mp3" % codepage)
                t = id3.ID3()
                t.add(id3.TIT2(encoding=0, text=text.encode(codepage).decode("latin-1")))
                t.add(id3.TPE1(encoding=1, text=text + " and Ő"))
                t.add(id3.TALB(encoding=3, text="Kind of Blue"))
                t.save(path, v2_version=3)
                self.compare([(codepage, path)], codepage)

    def test_taggerfamilies(self):
        """The tags of old Windows Media Player, iTunes and damaged taggers: mutagen, TagLib
        and tavisk read the same three fields; after tavisk's save of a new title, mutagen
        and TagLib read the new title and the rest, as tavisk does."""
        def ss(n):
            return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])

        def frame(major, ident, text, plain=False):
            body = b"\0" + text
            size = ss(len(body)) if major == 4 and not plain else len(body).to_bytes(4, "big")
            return ident + size + b"\0\0" + body

        def tag(major, body, flags=0):
            return b"ID3" + bytes([major, 0, flags]) + ss(len(body) + 16) + body + bytes(16)

        fields = (b"So What", b"Miles Davis", b"Kind of Blue")
        three = lambda major, ids=(b"TIT2", b"TPE1", b"TALB"): b"".join(
            frame(major, i, t) for i, t in zip(ids, fields))
        noid = b"t\1x?" + (6).to_bytes(4, "big") + b"\0\0" + b"abcdef"
        families = {
            "v2.3-sizes": tag(3, three(3)),
            "v2.4-syncsafe-sizes": tag(4, frame(4, b"TIT2", fields[0]) +
                                       frame(4, b"TXXX", b"n" * 200) + three(4)[18:]),
            "wmp-empty-v3": tag(3, frame(3, b"TIT2", fields[0]) + b"TXXX" + bytes(6) +
                                frame(3, b"TPE1", fields[1]) + frame(3, b"TALB", fields[2])),
            "wmp-empty-v4": tag(4, frame(4, b"TIT2", fields[0]) + b"PRIV" + bytes(6) +
                                frame(4, b"TPE1", fields[1]) + frame(4, b"TALB", fields[2])),
            "itunes121": tag(3, three(3, (b"TT2\0", b"TP1\0", b"TAL\0"))),
            "itunes-plain-v4": tag(4, frame(4, b"TIT2", fields[0], plain=True) +
                                   frame(4, b"TXXX", b"n" * 200, plain=True) +
                                   frame(4, b"TPE1", fields[1], plain=True) +
                                   frame(4, b"TALB", fields[2], plain=True)),
            "flag-without-extended-v3": tag(3, three(3), 0x40),
            "flag-without-extended-v4": tag(4, three(4), 0x40),
            "first-frame-no-id": tag(3, noid + three(3)),
        }
        files = []
        for name, data in families.items():
            files.append((name, self.file(name + ".mp3", data + b"\xff\xfb\x90\x64" * 300)))

        def peers(path):
            tags = id3.ID3(path)
            mut = tuple(str(tags[i].text[0]).encode() if i in tags else b""
                        for i in ("TIT2", "TPE1", "TALB"))
            out = subprocess.run([peerkit.taglibpeer, "read2", path], check=True,
                                 capture_output=True).stdout.decode().splitlines()
            read = dict(l.split("=", 1) for l in out if "=" in l)
            tl = tuple(read.get(k, "").encode() for k in ("title", "artist", "album"))
            return mut, tl

        lines = []
        for _, path in files:
            lines += ["mp3tags " + winpath(path), "mp3set load " + winpath(path),
                      "mp3set title Freddie Freeloader", "mp3set save " + winpath(path),
                      "mp3tags " + winpath(path)]
        before = {name: peers(path) for name, path in files}
        got = replies(run(lines))
        self.assertEqual(len(lines), len(got))
        for i, (name, path) in enumerate(files):
            with self.subTest(name):
                read, saved, after = got[5 * i], got[5 * i + 3], got[5 * i + 4]
                # TagLib stops at an empty frame and at one of no ID, which the save
                # leaves out
                partial = name.startswith("wmp") or name == "first-frame-no-id"
                taglib = (fields[0], b"", b"") if name.startswith("wmp") else (b"", b"", b"")
                self.assertEqual((fields, taglib if partial else fields), before[name])
                self.assertEqual(list(fields), read.data.split(b"\x01")[:3])
                self.assertEqual(b"S:DONE", saved.data)
                now = (b"Freddie Freeloader",) + fields[1:]
                self.assertEqual(list(now), after.data.split(b"\x01")[:3])
                self.assertEqual((now, now), peers(path))


if __name__ == "__main__":
    unittest.main()
