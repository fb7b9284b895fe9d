"""docstest.py - every example reply in the README, and the sample script's calls, played
through tavisk.dll under wine."""
import os
import re
import shutil
import tempfile
import unittest

import winehost
from winehost import replies, run, winpath

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ROW = re.compile(r"^\| `(\$dll\(tavisk\.dll,(\w+),(.*)\)|/dll -u tavisk\.dll)` \|\s*`?(.*?)`?\s*\|$")


def setUpModule():
    winehost.start()


def tearDownModule():
    winehost.stop()


class docstest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tavisk-docs-")
        for name in ("song.mp3", "other song.mp3"):
            winehost.makemp3(os.path.join(self.dir, name))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def local(self, text):
        """The README's C:\\music\\ paths, pointed at this test's files."""
        return re.sub(r"C:\\music\\", lambda m: winpath(self.dir) + "\\\\", text)

    def test_readmeexamples(self):
        with open(os.path.join(ROOT, "README.md")) as f:
            rows = [ROW.match(line) for line in f]
        rows = [r for r in rows if r]
        self.assertGreater(len(rows), 15)
        lines, wanted = [], []
        for r in rows:
            if r.group(1).startswith("/dll -u"):
                lines += [":unloaddll 0", ":free", ":open", ":loaddll"]
            else:
                lines.append(self.local("%s %s" % (r.group(2), r.group(3))))
                wanted.append((r.group(1), r.group(4).replace("^A", "\x01").encode()))
        got = replies(run(lines))
        self.assertEqual(len(wanted), len(got))
        for (call, want), result in zip(wanted, got):
            self.assertEqual((call, want), (call, result.data))
            self.assertEqual(3, result.rc)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "missing.mp3")))

    def test_samplescriptcalls(self):
        with open(os.path.join(ROOT, "scripts", "tavisk.mrc")) as f:
            script = "".join(l for l in f if not l.lstrip().startswith(";"))
        procs = set(re.findall(r"\$tavisk\((\w+),", script))
        with open(os.path.join(ROOT, "tests", "host", "exports.expected")) as f:
            exports = set(re.findall(r"^export \d+ (\w+)$", f.read(), re.M))
        self.assertTrue(procs and procs <= exports, procs)
        keys = re.search(r"\$gettok\(([a-z ]+),\$calc", script).group(1).split()
        self.assertEqual(6, len(keys))

        song = winpath(os.path.join(self.dir, "other song.mp3"))
        # /mp3tag and /np before a tag: the script's test for $chr(1) must see none
        # /mp3retag: one mp3set per field in the script's order, then set
        values = ["Blue in Green", "Miles Davis", "1959", "3", "8", "Kind of Blue"]
        lines = ["mp3read " + song]
        lines += ["mp3set %s %s" % kv for kv in zip(keys, values)] + ["mp3set set " + song]
        lines += ["mp3read " + song]
        got = replies(run(lines))
        self.assertNotIn(b"\x01", got[0].data)
        kept = [r.data for r in got[1:7]]
        self.assertNotIn(b"E:NO_ARGS", kept)
        for key, reply in zip(keys, kept):  # a key mp3set does not know comes back whole
            self.assertFalse(reply.startswith(key.encode() + b" "), key)
        self.assertEqual(b"S:DONE", got[7].data)
        tag = got[8].fields()
        self.assertEqual(7, len(tag))
        self.assertEqual([b"Blue in Green", b"Miles Davis", b"NULL", b"Jazz", b"3", b"1959",
                          b"Kind of Blue"], tag)


if __name__ == "__main__":
    unittest.main()
