"""userguidetest.py - the release's guide is cut from README.md at its headings, and a
README that lacks one is refused rather than cut in the wrong place; its page, opened in a
real browser (headless Chromium), shows every heading, table and piece of code."""
import html.parser
import os
import re
import shutil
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

    def test_thepagerenders(self):
        browser = shutil.which("chromium")
        self.assertIsNotNone(browser, "no chromium: tools/setup.sh installs it")
        with tempfile.TemporaryDirectory() as out:
            r = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "userguide.py"),
                                os.path.join(ROOT, "README.md"), out], capture_output=True,
                               text=True)
            self.assertEqual(0, r.returncode, r.stderr)
            with open(os.path.join(out, "README.md"), encoding="utf-8") as f:
                guide = f.read().replace("\r\n", "\n")
            dom = subprocess.run([browser, "--headless", "--no-sandbox", "--disable-gpu",
                                  "--user-data-dir=" + os.path.join(out, "profile"),
                                  "--dump-dom", "file://" + os.path.join(out, "README.html")],
                                 capture_output=True, text=True, timeout=120).stdout
        page = pageof(dom)
        # each heading as a heading, with its words; the contents after the title
        headings = [(len(h), t.replace("`", "")) for h, t in
                    re.findall(r"^(#{1,3}) (.+)$", guide, re.M)]
        self.assertEqual(headings[:1] + [(2, "Contents")] + headings[1:], page.headings)
        # the version at the top, as the project gives it, and a link to every section
        self.assertRegex(page.text, r"Version %s" % re.escape(userguide.version(ROOT)))
        self.assertEqual([t for _, t in headings[1:]], page.links)
        # each table whole: its rows, its header, its cells
        tables = re.findall(r"((?:^\|.*\|\n)+)", guide, re.M)
        self.assertEqual([t.count("\n") - 1 for t in tables], [len(t) for t in page.tables])
        self.assertEqual(["Alias", "Twin", "What it does"], page.tables[0][0])
        self.assertIn(["$dll(tavisk.dll,mp3set,clear)", "S:DONE"],
                      [row for t in page.tables for row in t])
        # every code span as code, and no mark of the Markdown left in the text
        # (a span may go on after a line break; white space counts as one space)
        flat = lambda t: re.sub(r"\s+", " ", t).strip()
        spans = re.findall(r"`([^`]+)`", guide)
        self.assertGreater(len(spans), 100)
        self.assertEqual(sorted(set(flat(s.replace("\\|", "|")) for s in spans)),
                         sorted(set(flat(c) for c in page.code)))
        for mark in ("`", "|---", "\\|", "**"):
            self.assertNotIn(mark, page.text)


# Measures the page as a browser lays it out, once it is loaded: every table's box within
# the window, no call in a cell broken over two lines, no page wider than the window.
LAYOUT = """<script>
window.addEventListener("load", function () {
  var width = document.documentElement.clientWidth, bad = [];
  document.querySelectorAll(".table").forEach(function (box, i) {
    var r = box.getBoundingClientRect();
    if (r.left < -1 || r.right > width + 1) bad.push("table " + i + " ends at " + r.right);
  });
  document.querySelectorAll("td code").forEach(function (c) {
    if (c.getClientRects().length > 1) bad.push("broken call " + c.textContent);
  });
  if (document.documentElement.scrollWidth > width + 1)
    bad.push("page " + document.documentElement.scrollWidth + " wide in " + width);
  document.body.setAttribute("data-layout", bad.length ? bad.join(" | ") : "ok");
});
</script>"""


class layouttest(unittest.TestCase):
    def layout(self, html, width, out):
        browser = shutil.which("chromium")
        self.assertIsNotNone(browser, "no chromium: tools/setup.sh installs it")
        page = os.path.join(out, "measured.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(html.replace("</body>", LAYOUT + "\n</body>"))
        common = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                  "--user-data-dir=" + os.path.join(out, "profile"),
                  "--window-size=%d,900" % width, "--virtual-time-budget=5000"]
        dom = subprocess.run(common + ["--dump-dom", "file://" + page], capture_output=True,
                             text=True, timeout=120).stdout
        shot = os.path.join(out, "page-%d.png" % width)
        subprocess.run(common + ["--screenshot=" + shot, "file://" + page], capture_output=True,
                       timeout=120)
        m = re.search(r'data-layout="([^"]*)"', dom)
        return (m.group(1) if m else "not measured"), shot

    def test_tablesstayinthepageattwowidths(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "userguide.py"),
                            os.path.join(ROOT, "README.md"), out], check=True,
                           capture_output=True)
            with open(os.path.join(out, "README.html"), encoding="utf-8") as f:
                html = f.read()
            for width in (600, 1280):
                with self.subTest(width=width):
                    verdict, shot = self.layout(html, width, out)
                    self.assertEqual("ok", verdict)
                    with open(shot, "rb") as f:
                        png = f.read(24)
                    self.assertEqual(width, int.from_bytes(png[16:20], "big"))
            # the measure sees what it is there for: a page without the tables' boxes
            # lets a wide table out at 600
            unboxed = html.replace(".table { overflow-x: auto;", ".table {")
            self.assertNotEqual("ok", self.layout(unboxed, 600, out)[0])


class pageof(html.parser.HTMLParser):
    """What a page shows: its headings (level, text), its tables (rows of cell texts), the
    text of its code, and its text outside code."""

    def __init__(self, dom):
        super().__init__()
        self.headings, self.tables, self.code, self.links = [], [], [], []
        self.text = ""
        self.open = []
        self.feed(dom)

    def handle_starttag(self, tag, attrs):
        self.open.append(tag)
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.tables[-1][-1].append("")
        elif tag in ("h1", "h2", "h3"):
            self.headings.append((int(tag[1]), ""))
        elif tag == "code":
            self.code.append("")
        elif tag == "a" and "nav" in self.open:
            self.links.append("")

    def handle_endtag(self, tag):
        while self.open and self.open.pop() != tag:
            pass

    def handle_data(self, data):
        if "code" in self.open:
            self.code[-1] += data
        elif "style" not in self.open and "title" not in self.open:
            self.text += data
        if set(self.open) & {"td", "th"}:
            self.tables[-1][-1][-1] += data
        if "a" in self.open and "nav" in self.open:
            self.links[-1] += data
        if set(self.open) & {"h1", "h2", "h3"}:
            level, text = self.headings[-1]
            self.headings[-1] = (level, text + data)


if __name__ == "__main__":
    unittest.main()
