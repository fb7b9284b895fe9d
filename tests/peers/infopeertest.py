"""infopeertest.py - mp3info's length, bitrate and form against what ffmpeg decodes.

Over the files of audiokit (lame's and ffmpeg's forms, junk, cut frames, wrong headers, a
big picture, APEv2 and ID3v1 at the end, a VBRI header), each length is held to the
samples ffmpeg plays: within 1 ms where a LAME header gives the encoder's delay and
padding, within 0.1% on a VBR file without any header, within one frame elsewhere. The
rate and mode are the first frame's, the bitrate the audio's own average within 1 kbps.
Runs the DLL under wine (TAVISK_DLL, TAVISK_CLIENT) or, natively, the core through corecli
(TAVISK_CORECLI).
"""
import os
import shutil
import subprocess
import tempfile
import unittest

import audiokit

CORECLI = os.environ.get("TAVISK_CORECLI")
if not CORECLI:
    import peerkit
    import winedll

_dir = None
files = []


def setUpModule():
    global _dir, files
    if not CORECLI:
        peerkit.start()
    _dir = tempfile.mkdtemp(prefix="tavisk-info-")
    files = audiokit.fileset(_dir)


def tearDownModule():
    if not CORECLI:
        peerkit.stop()
    shutil.rmtree(_dir, ignore_errors=True)


def call(lines):
    """Each line's reply (bytes), natively or through the DLL."""
    if CORECLI:
        text = "".join(l + "\n" for l in lines).encode("utf-8")
        out = subprocess.run([CORECLI], input=text, capture_output=True, check=True).stdout
        got = [l.split(" = 3 ok ", 1)[1] for l in out.decode("ascii").splitlines()]
        return [audiokit_unescape(g) for g in got]
    sent = [l.replace(_dir, winedll.winpath(_dir)) if _dir else l for l in lines]
    return [r.data for r in winedll.replies(winedll.run(sent))]


def audiokit_unescape(text):
    return text.replace("^A", "\x01").encode("latin-1")


def info(paths):
    """Each path's mp3info reply, split into its fields, with why's answer after a failure."""
    lines = []
    for p in paths:
        lines += ["mp3info " + p, "mp3set why"]
    got = call(lines)
    return [(got[i].split(b"\x01"), got[i + 1]) for i in range(0, len(got), 2)]


class lengthtest(unittest.TestCase):
    def test_everyformagainstthedecodedlength(self):
        replies = info([p for _, p, _ in files])
        truthof = {"junk": dict((n, p) for n, p, _ in files)["vbrv2"]}
        for (name, path, kind), (fields, why) in zip(files, replies):
            with self.subTest(file=name):
                self.assertEqual(7, len(fields), fields)
                ms, kbps, rate = int(fields[0]), int(fields[1]), int(fields[2])
                mode, method, codec, source = [f.decode() for f in fields[3:]]
                # junk before the first frame has ffmpeg decode a false frame or two: the
                # same audio without the junk is the truth
                samples, truerate = audiokit.decoded(truthof.get(name, path))
                truth = samples * 1000 / truerate
                frame = (576 if "mpeg2" in name else 1152) * 1000 / truerate
                if kind == "lame":
                    self.assertIn(source, ("xing", "info"))
                    self.assertLessEqual(abs(ms - truth), 1, (ms, truth))
                elif kind == "noheader":
                    self.assertEqual("scan", source)
                    self.assertLessEqual(abs(ms - truth), truth / 1000, (ms, truth))
                else:
                    self.assertLessEqual(abs(ms - truth), frame, (ms, truth))
                self.assertEqual(truerate, rate)
                self.assertLessEqual(abs(kbps - audiokit.audiorate(path)), 1,
                                     (kbps, audiokit.audiorate(path)))
                want = {"mono": "Mono", "dual": "Dual Channel", "layer2": "Stereo",
                        "ffmpegcbr": "Stereo", "ffmpegvbr": "Stereo"}
                self.assertEqual(want.get(name, "Joint Stereo"), mode)
                codecs = {"layer2": "MPEG-1 Layer II", "mpeg2": "MPEG-2 Layer III",
                          "mpeg2vbr": "MPEG-2 Layer III", "mpeg25": "MPEG-2.5 Layer III"}
                self.assertEqual(codecs.get(name, "MPEG-1 Layer III"), codec)
                methods = {"abr160": "ABR", "vbrv2": "VBR", "vbrv6": "VBR", "vbrnoheader": "VBR",
                           "vbrnoheader300": "VBR", "mpeg2vbr": "VBR", "ffmpegvbr": "VBR",
                           "junk": "VBR", "picture": "VBR", "vbri": "VBR",
                           "vbrnoheader-cut": "VBR", "xingdoubled": "VBR", "xinghalved": "VBR"}
                self.assertEqual(methods.get(name, "CBR"), method)

    def test_aheaderthefilecontradictsiswalkedpast(self):
        replies = dict(zip([n for n, _, _ in files], info([p for _, p, _ in files])))
        for name in ("xingdoubled", "xinghalved", "cbr128-cut"):
            with self.subTest(file=name):
                self.assertEqual(b"scan", replies[name][0][6])
        self.assertEqual(b"vbri", replies["vbri"][0][6])

    def test_noaudio(self):
        empty = os.path.join(_dir, "empty.mp3")
        text = os.path.join(_dir, "text.mp3")
        tagonly = os.path.join(_dir, "tagonly.mp3")
        open(empty, "wb").close()
        open(text, "wb").write(b"not audio at all\n" * 5000)
        open(tagonly, "wb").write(b"ID3\x03\x00\x00\x00\x00\x00\x0a" + bytes(10) +
                                  b"TAG" + bytes(125))
        got = info([empty, text, tagonly, os.path.join(_dir, "absent.mp3"), _dir])
        whys = [b"noaudio", b"noaudio", b"noaudio", b"missing", None]
        for (fields, why), want in zip(got, whys):
            self.assertEqual([b"E:NO_AUDIO"], fields)
            if want:
                self.assertEqual(want, why.split(b":")[0])


if __name__ == "__main__":
    unittest.main()
