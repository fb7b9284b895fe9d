"""racetest.py - a file replaced between the writer's presence test and its write.

strace holds the reader's close of the file for two seconds; meanwhile the test
renames another file over the path, so the writer's own open finds the new one.
usage: racetest.py RACEWRITE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

RACEWRITE = None
TAGGED = b"TAG" + b"Old".ljust(125, b"\0")


def canptrace():
    return subprocess.run(["strace", "-o", os.devnull, "true"], capture_output=True).returncode == 0


@unittest.skipUnless(canptrace(), "strace cannot trace processes here (no ptrace)")
class racetest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tavisk-race-")
        self.path = os.path.join(self.dir, "song.mp3")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def race(self, before, replacement):
        """Runs the writer on before, replacing it mid-call; returns its answer and the file."""
        self.write("song.mp3", before)
        newer = self.write("newer.mp3", replacement) if replacement is not None else None
        p = subprocess.Popen(["strace", "-o", os.devnull, "-P", self.path,
                              "-e", "inject=close:delay_exit=2000000:when=1", RACEWRITE, self.path],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(1.0)  # well inside the two seconds the reader's close is held
        if newer:
            os.rename(newer, self.path)
        out, err = p.communicate(timeout=30)
        self.assertEqual(0, p.returncode, err.decode(errors="replace"))
        with open(self.path, "rb") as f:
            return out.strip(), f.read()

    def test_taggedfilereplacedbyuntaggedoneisnotoverwritten(self):
        audio = bytes(range(256)) * 8
        answer, after = self.race(audio + TAGGED, audio)
        self.assertEqual(b"0", answer)
        self.assertEqual(audio, after)  # its last 128 bytes are audio, not a tag

    def test_untaggedfilereplacedbytaggedonegetsablockappended(self):
        audio = b"\xff" * 1000
        answer, after = self.race(audio, audio + TAGGED)
        self.assertEqual(b"1", answer)
        self.assertEqual(audio + TAGGED, after[:-128])
        self.assertEqual(b"TAGRace", after[-128:-121])

    def test_heldclosealonechangesnothing(self):
        audio = b"\xfb" * 700
        answer, after = self.race(audio + TAGGED, None)
        self.assertEqual(b"1", answer)
        self.assertEqual(audio, after[:-128])
        self.assertEqual(b"TAGRace", after[-128:-121])


if __name__ == "__main__":
    RACEWRITE = sys.argv.pop(1)
    unittest.main()
