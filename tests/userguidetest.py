"""userguidetest.py - the release's guide is cut from README.md at its headings, and a
README that lacks one is refused rather than cut in the wrong place."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import userguide  # noqa: E402


class userguidetest(unittest.TestCase):
    def test_headings(self):
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        cases = [("as is", readme, True)]
        for heading in userguide.HEADINGS:
            cases.append((heading, readme.replace(heading + "\n", heading + "s\n", 1), False))
        for name, text, cut in cases:
            with self.subTest(name):
                with tempfile.TemporaryDirectory() as out:
                    src = os.path.join(out, "README.md")
                    with open(src, "w", encoding="utf-8") as f:
                        f.write(text)
                    r = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "userguide.py"),
                                        src, os.path.join(out, "guide")], capture_output=True,
                                       text=True)
                    self.assertEqual(cut, r.returncode == 0, r.stderr)
                    if cut:
                        with open(os.path.join(out, "guide", "README.md"), encoding="utf-8") as f:
                            guide = f.read()
                        self.assertIn("## Quick start", guide)
                        self.assertNotIn("## For developers", guide)
                        self.assertNotIn("### What the demo shows", guide)
                    else:
                        self.assertIn("no heading", r.stderr)


if __name__ == "__main__":
    unittest.main()
