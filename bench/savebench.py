#!/usr/bin/env python3
"""savebench.py - mp3set save against its bare limits, TagLib and mutagen, natively and under wine.

usage: savebench.py BENCHBINARY DLL WINEBENCH DLL64 WINEBENCH64
       (tools/bench.sh passes them)

Three kinds of save, each changing the title of an ID3v2.3 tag and the ID3v1 block:
- in place, on files of a 4 KB tag (the shown frames and padding), audio and a block, and
  on files whose 300 KB picture follows the text frames in a tag mutagen padded, against
  the bare loop of the same system calls (taviskbench's baresaveone): open, the header and
  the tag read (a picture passed over by its size), the last 128 bytes read, the changed
  bytes of the title written, the block written, close;
- written anew, on 5 MB files whose tag has no padding, with a comment that no padding
  holds, against the bare loop of a copy: the tag and the rest through a 64 KiB buffer into
  a new file, flushed, renamed over the original, the folder flushed;
- a batch of files of 3 MB whose 300 KB picture follows the text frames in a tag without
  padding: a first save, which writes each file anew, then a second, beside TagLib and
  mutagen doing the same, natively, and both DLLs under wine.
Prints the report's tables.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import mutagen.id3 as id3

import winedll
from tagsbench import maketag, printtable, winerun

COUNT = int(os.environ.get("TAVISK_BENCH_SAVEFILES", "1000"))
BIGCOUNT = int(os.environ.get("TAVISK_BENCH_BIGFILES", "20"))
BATCH = int(os.environ.get("TAVISK_BENCH_BATCH", "500"))
PASSES = 10
# the title a save flips: "take one" and "take two" have the same length
TITLE = "Blue in Green, take two"


def makefiles(root):
    audio = winedll.makemp3(os.path.join(root, "tone.mp3"), 2.0)
    block = winedll.tagblock(b"Blue in Green", b"Miles Davis", b"Kind of Blue", b"1959", b"", 3, 8)
    for sub in ("inplace", "wine"):
        os.makedirs(os.path.join(root, sub))
    roomy = maketag(False, latin=True, title=TITLE)
    for i in range(COUNT):
        for sub, name in (("inplace", "%05d.mp3" % i), ("wine", "s%d.mp3" % i)):
            with open(os.path.join(root, sub, name), "wb") as f:
                f.write(roomy + audio + block)
    os.makedirs(os.path.join(root, "picture"))
    pictured = maketag(True, latin=True, title=TITLE)
    for i in range(COUNT // 2):
        with open(os.path.join(root, "picture", "%05d.mp3" % i), "wb") as f:
            f.write(pictured + audio + block)
    big = maketag(False, padded=False) + (audio * (5_000_000 // len(audio) + 1))[:5_000_000] + block
    for sub in ("anew", "pristine", "mutagen"):
        os.makedirs(os.path.join(root, sub))
        for i in range(BIGCOUNT):
            with open(os.path.join(root, sub, "%03d.mp3" % i), "wb") as f:
                f.write(big)
    return len(roomy), len(big)


def ratio(times, name, base):
    return statistics.median(a / b for a, b in zip(times[name], times[base]))


def mutagensave(paths, comment=None, restore=None):
    """ns per save of mutagen changing the title (and the comment) of each file, best of 3."""
    best = None
    for k in range(3):
        if restore:
            for p in paths:
                shutil.copyfile(restore, p)
        start = time.perf_counter()
        for p in paths:
            t = id3.ID3(p)
            t["TIT2"] = id3.TIT2(encoding=1, text="Blue in Green, take %d" % k)
            if comment:
                t.setall("COMM", [id3.COMM(encoding=1, lang="eng", desc="", text=comment)])
            t.save(p, v2_version=3, v1=2)
        took = (time.perf_counter() - start) / len(paths) * 1e9
        best = took if best is None else min(best, took)
    return best


def makebatch(root):
    """BATCH files of about 3 MB: a 300 KB picture after the text frames, no padding,
    audio, a block; one folder for each contender. Returns the folders."""
    audio = winedll.makemp3(os.path.join(root, "batchtone.mp3"), 2.0)
    data = maketag(True, padded=False, latin=True, title=TITLE) + (audio * (2_700_000 // len(audio) + 1))[:2_700_000] + \
        winedll.tagblock(b"Blue in Green", b"Miles Davis", b"Kind of Blue", b"1959", b"", 3, 8)
    folders = {}
    for who in ("tavisk", "taglib", "mutagen", "tavisk.dll", "tavisk64.dll"):
        folders[who] = os.path.join(root, "batch-" + who)
        os.makedirs(folders[who])
        for i in range(BATCH):
            with open(os.path.join(folders[who], "%05d.mp3" % i), "wb") as f:
                f.write(data)
    return folders


# the two saves of the batch: the first does not fit the tag, the second fits the first's
BATCHTITLES = ("Blue in Green, the first save", "Blue in Green, the other save")


def mutagenbatch(folder, title):
    paths = sorted(os.path.join(folder, f) for f in os.listdir(folder))
    start = time.perf_counter()
    for p in paths:
        t = id3.ID3(p)
        t["TIT2"] = id3.TIT2(encoding=0, text=title)
        t.save(p, v2_version=3, v1=2)
    return (time.perf_counter() - start) / len(paths) * 1e9


def winebatch(dll, bench, folder, title):
    """ns per file of winebench's batch under wine: a load, the title and a save of each file
    of folder; None where it failed."""
    winedll.start()
    try:
        n = len(os.listdir(folder))
        out = subprocess.run(["wine", bench, winedll.winpath(dll), "batch",
                              winedll.winpath(folder) + "\\", str(n), title],
                             capture_output=True, text=True).stdout
    finally:
        winedll.stop()
    import re
    m = re.search(r"^batch n=\d+ mp3set=(\d+)ns save=\d+ns fails=0", out, re.M)
    return float(m.group(1)) if m else None


def winesave(dll, bench, prefix, n):
    return winerun(dll, bench, "save", prefix, n, "artist Miles Davis", "year 1959",
                   "comment Modal", "track 3", "genre 8")


def main():
    binary, dll, client, dll64, client64 = sys.argv[1:6]
    root = tempfile.mkdtemp(prefix="tavisk-savebench-")
    try:
        small, big = makefiles(root)
        import json
        times = json.loads(subprocess.run([binary, "--save", root, str(PASSES)], check=True,
                                          capture_output=True, text=True).stdout)
        med = statistics.median
        rows = [
            ("native, in place: save", med(times["save/tavisk"]),
             ratio(times, "save/tavisk", "save/limit"), "1.15x"),
            ("native, in place: the limit again (A/A)", med(times["save/limit/again"]),
             ratio(times, "save/limit/again", "save/limit"), ""),
            ("native, in place: TagLib's save, against save", med(times["save/taglib"]),
             ratio(times, "save/taglib", "save/taglib/tavisk"), ""),
        ]
        inplace = sorted(os.path.join(root, "inplace", f) for f in os.listdir(os.path.join(root, "inplace")))
        mut = mutagensave(inplace[:300])
        rows.append(("native, in place: mutagen's save, against save", mut,
                     mut / med(times["save/tavisk"]), ""))
        rows += [
            ("native, 300 KB picture in place: save", med(times["savepic/tavisk"]),
             ratio(times, "savepic/tavisk", "savepic/limit"), "1.2x"),
            ("native, 300 KB picture in place: the limit again (A/A)",
             med(times["savepic/limit/again"]),
             ratio(times, "savepic/limit/again", "savepic/limit"), ""),
            ("native, 300 KB picture in place: TagLib's save, against save",
             med(times["savepic/taglib"]),
             ratio(times, "savepic/taglib", "savepic/taglib/tavisk"), ""),
            ("native, 5 MB written anew: save", med(times["anew/tavisk"]),
             ratio(times, "anew/tavisk", "anew/limit"), "1.1x"),
            ("native, 5 MB written anew: the copy again (A/A)", med(times["anew/limit/again"]),
             ratio(times, "anew/limit/again", "anew/limit"), ""),
        ]
        bigs = sorted(os.path.join(root, "mutagen", f) for f in os.listdir(os.path.join(root, "mutagen")))
        mut = mutagensave(bigs, "c" * 600, os.path.join(root, "pristine", "000.mp3"))
        rows.append(("native, 5 MB written anew: mutagen's save, against save", mut,
                     mut / med(times["anew/tavisk"]), ""))
        for name, d, c in (("tavisk.dll", dll, client), ("tavisk64.dll", dll64, client64)):
            got = winesave(d, c, os.path.join(root, "wine", "s"), COUNT)
            if got:
                rows.append(("wine, %s, in place: save (and a title call)" % name, got[0],
                             got[0] / got[1], "1.2x"))
                rows.append(("wine, %s, in place: the limit again (A/A)" % name, got[2],
                             got[2] / got[1], ""))
        print("File sizes: %d bytes of tag in place; %d bytes written anew." % (small, big))
        printtable(rows, "ns per save")
        # the batch: BATCH files of 3 MB, a first save and a second, each contender on
        # files of its own
        folders = makebatch(root)
        batchrows = []
        for k, title in enumerate(BATCHTITLES):
            which = "first save" if k == 0 else "second save"
            got = {}
            for who in ("tavisk", "taglib"):
                flag = "--batch" if who == "tavisk" else "--taglibbatch"
                got[who] = float(subprocess.run([binary, flag, root, "batch-" + who, title],
                                                check=True, capture_output=True,
                                                text=True).stdout)
            got["mutagen"] = mutagenbatch(folders["mutagen"], title)
            for who, d, c in (("tavisk.dll", dll, client), ("tavisk64.dll", dll64, client64)):
                got[who] = winebatch(d, c, folders[who], title)
            for who in ("tavisk", "taglib", "mutagen", "tavisk.dll", "tavisk64.dll"):
                if got[who] is None:
                    continue
                where = "wine, " + who if who.endswith(".dll") else "native, " + who
                batchrows.append(("%s, %s" % (where, which), got[who],
                                  got[who] / got["tavisk"], ""))
        print()
        print("Batch: %d files of %d bytes, a 300 KB picture after the text frames, no "
              "padding." % (BATCH, os.path.getsize(os.path.join(folders["tavisk"], "00000.mp3"))))
        printtable(batchrows, "ns per save")
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
