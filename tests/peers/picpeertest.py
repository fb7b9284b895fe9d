"""picpeertest.py - mp3pic's pictures against mutagen's APIC.data, byte for byte.

Tags as mutagen writes them (v2.3, v2.4) and as older taggers did (v2.2's PIC, a tag
unsynchronised as a whole, a v2.4 frame unsynchronised with its length field), a picture
past the first 64 KiB of the tag and one of 16 MB (copied in pieces: the process grows by
less than the picture), the front cover chosen over an earlier picture; and the refusals:
no picture, a name that is there already, a folder that refuses the file. Runs the DLL
under wine (TAVISK_DLL, TAVISK_CLIENT) or, natively, the core through corecli
(TAVISK_CORECLI).
"""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import mutagen.id3

import audiokit

CORECLI = os.environ.get("TAVISK_CORECLI")
if not CORECLI:
    import peerkit
    import winedll

_dir = None
audio = b""


def setUpModule():
    global _dir, audio
    if not CORECLI:
        peerkit.start()
    _dir = tempfile.mkdtemp(prefix="tavisk-pic-")
    audio = open(audiokit.lame(_dir, "plain", ["-b", "128"], seconds=2), "rb").read()


def tearDownModule():
    if not CORECLI:
        peerkit.stop()
    shutil.rmtree(_dir, ignore_errors=True)


def native(path):
    return path if CORECLI else winedll.winpath(path)


def call(lines):
    """Each line's reply (bytes), natively or through the DLL (paths made Windows')."""
    if CORECLI:
        text = "".join(l + "\n" for l in lines).encode("utf-8")
        out = subprocess.run([CORECLI], input=text, capture_output=True, check=True).stdout
        return [l.split(" = 3 ok ", 1)[1].replace("^A", "\x01").encode("latin-1")
                for l in out.decode("ascii").splitlines()]
    return [r.data for r in winedll.replies(winedll.run(lines))]


def pic(path, base):
    """mp3pic's reply for path and base, and why's after it."""
    got = call(["mp3pic %s\x01%s" % (native(path), native(base)), "mp3set why"])
    return got[0].split(b"\x01"), got[1].split(b":")[0]


PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 40
GIF = b"GIF89a" + bytes(3000)


def syncsafe(n):
    return bytes([n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F])


def unsync(data):
    """Unsynchronisation: a 0x00 after every 0xFF."""
    return data.replace(b"\xff", b"\xff\x00")


def tag(major, body, flags=0):
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(len(body)) + body


def frame(major, ident, content, flags=0):
    if major == 2:
        return ident + struct.pack(">I", len(content))[1:] + content
    size = syncsafe(len(content)) if major == 4 else struct.pack(">I", len(content))
    return ident + size + struct.pack(">H", flags) + content


def apic(mime, kind, data, desc=b"", enc=0):
    return bytes([enc]) + mime + b"\x00" + bytes([kind]) + desc + b"\x00" + data


class picturetest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(dir=_dir)

    def mp3(self, name, head):
        path = os.path.join(self.dir, name)
        open(path, "wb").write(head + audio)
        return path

    def mutagenpicture(self, path):
        # a link ("-->") names a picture elsewhere and holds none
        pictures = [p for p in mutagen.id3.ID3(path).getall("APIC") if p.mime != "-->"]
        front = [p for p in pictures if p.type == 3]
        return (front or pictures)[0].data

    def check(self, path, ext, mime, kind):
        base = os.path.join(self.dir, "cover")
        fields, why = pic(path, base)
        want = self.mutagenpicture(path)
        self.assertEqual([native(base + ext).encode(), mime, str(len(want)).encode(),
                          str(int(kind)).encode()], fields, why)
        self.assertEqual(want, open(base + ext, "rb").read())
        return base + ext

    def test_mutagensownv23andv24(self):
        jpeg = audiokit.picture(300 * 1024)
        for version in (3, 4):
            with self.subTest(version=version):
                path = self.mp3("m%d.mp3" % version, b"")
                tags = mutagen.id3.ID3()
                tags.add(mutagen.id3.TIT2(encoding=1, text="covered"))
                tags.add(mutagen.id3.APIC(encoding=1, mime="image/png", type=3,
                                          desc="Ünïcode description", data=PNG))
                tags.add(mutagen.id3.APIC(encoding=3, mime="image/jpeg", type=4,
                                          desc="back", data=jpeg))
                tags.save(path, v2_version=version)
                os.remove(self.check(path, ".png", b"image/png", 3))

    def test_oldtaggersforms(self):
        jpeg = audiokit.picture(70 * 1024)
        cases = [
            ("v22pic", tag(2, frame(2, b"TT2", b"\x00old") +
                          frame(2, b"PIC", b"\x00JPG\x03\x00" + jpeg)), ".jpg", b"image/jpeg"),
            ("wholeunsync", tag(3, unsync(frame(3, b"TIT2", b"\x00t") +
                                          frame(3, b"APIC", apic(b"image/jpeg", 3, jpeg)))
                                + bytes(64), 0x80), ".jpg", b"image/jpeg"),
            ("frameunsync", tag(4, frame(4, b"APIC", syncsafe(len(apic(b"image/jpeg", 3, jpeg))) +
                                         unsync(apic(b"image/jpeg", 3, jpeg)), 0x0003)),
             ".jpg", b"image/jpeg"),
            ("past64k", tag(3, frame(3, b"TXXX", b"\x00big\x00" + b"x" * 100000) +
                            frame(3, b"APIC", apic(b"image/gif", 3, GIF))), ".gif", b"image/gif"),
            ("frontafterothers", tag(3, frame(3, b"APIC", apic(b"image/gif", 0, GIF)) +
                                     frame(3, b"APIC", apic(b"-->", 3, b"http://x/y.jpg")) +
                                     frame(3, b"APIC", apic(b"image/png", 3, PNG, b"d"))),
             ".png", b"image/png"),
            ("firstwherenofront", tag(3, frame(3, b"APIC", apic(b"image/gif", 4, GIF)) +
                                      frame(3, b"APIC", apic(b"image/png", 5, PNG))),
             ".gif", b"image/gif"),
        ]
        for name, head, ext, mime in cases:
            with self.subTest(form=name):
                path = self.mp3(name + ".mp3", head)
                pictures = mutagen.id3.ID3(path).getall("APIC")
                kind = ([p.type for p in pictures if p.type == 3 and p.mime != "-->"] or
                        [pictures[0].type])[0]
                os.remove(self.check(path, ext, mime, kind))

    def test_sixteenmegabytesinpieces(self):
        big = audiokit.picture(16 << 20)
        path = self.mp3("big.mp3", tag(3, frame(3, b"APIC", apic(b"image/jpeg", 3, big))))
        base = os.path.join(self.dir, "big")
        if CORECLI:
            line = "mp3pic %s\x01%s\n" % (path, base)
            p = subprocess.Popen([CORECLI], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            out = p.communicate(line.encode())[0]
            # the process's peak, in KiB, its own: a picture held whole would pass 16 MB
            peak = os.wait4(p.pid, 0)[2].ru_maxrss if p.returncode is None else None
            fields = out.decode().split(" = 3 ok ", 1)[1].strip().split("^A")
            fields = [f.encode() for f in fields]
            if peak is not None:
                self.assertLess(peak, 8 * 1024)
        else:
            out = winedll.run([":usage", "mp3pic %s\x01%s" % (native(path), native(base)),
                               ":usage"])
            usage = [l for l in out if l.startswith(":usage")]
            private = [int(l.split("private=")[1]) for l in usage]
            self.assertLess(private[1] - private[0], 2 << 20, usage)
            fields = winedll.replies(out)[0].fields()
        self.assertEqual(str(16 << 20).encode(), fields[2])
        self.assertEqual(big, open(base + ".jpg", "rb").read())

    def test_refusals(self):
        path = self.mp3("c.mp3", tag(3, frame(3, b"APIC", apic(b"image/png", 3, PNG))))
        bare = self.mp3("bare.mp3", tag(3, frame(3, b"TIT2", b"\x00no picture")))
        there = os.path.join(self.dir, "there")
        open(there + ".png", "wb").write(b"the user's own")
        cases = [
            (bare, os.path.join(self.dir, "x"), b"E:NO_PICTURE", b"nopicture"),
            (os.path.join(self.dir, "absent.mp3"), os.path.join(self.dir, "x"), b"E:NO_PICTURE",
             b"missing"),
            (path, there, b"E:FAILURE", b"exists"),
            (path, os.path.join(self.dir, "nofolder", "x"), b"E:FAILURE", b"picfolder"),
        ]
        for source, base, reply, code in cases:
            with self.subTest(base=base, source=source):
                self.assertEqual(([reply], code), pic(source, base))
        self.assertEqual(b"the user's own", open(there + ".png", "rb").read())
        for line in ("mp3pic " + native(path), "mp3pic %s\x01" % native(path)):
            with self.subTest(line=line):
                got = call([line, "mp3set why"])
                self.assertEqual([b"E:FAILURE", b"picname"], [got[0], got[1].split(b":")[0]])
        self.assertEqual(["bare.mp3", "c.mp3", "there.png"], sorted(os.listdir(self.dir)))

    @unittest.skipUnless(shutil.which("chattr") and os.geteuid() == 0, "needs chattr as root")
    def test_afolderthatrefuses(self):
        path = self.mp3("c.mp3", tag(3, frame(3, b"APIC", apic(b"image/png", 3, PNG))))
        locked = os.path.join(self.dir, "locked")
        os.mkdir(locked)
        if subprocess.run(["chattr", "+i", locked], capture_output=True).returncode != 0:
            self.skipTest("the file system takes no immutable flag")
        try:
            self.assertEqual(([b"E:FAILURE"], b"picfolder"), pic(path, os.path.join(locked, "x")))
        finally:
            subprocess.run(["chattr", "-i", locked], check=True)
        self.assertEqual([], os.listdir(locked))


if __name__ == "__main__":
    unittest.main()
