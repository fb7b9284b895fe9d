#!/usr/bin/env python3
"""savebench.py - mp3set save against its bare limits, TagLib and mutagen, natively and under wine.

usage: savebench.py BENCHBINARY DLL WINEBENCH DLL64 WINEBENCH64
       (tools/bench.sh passes them)

Two kinds of save, each changing the title of an ID3v2.3 tag and the ID3v1 block:
- in place, on files of a 4 KB tag (the shown frames and padding), audio and a block,
  against the bare loop of the same I/O: open, read the header and the tag, write the tag,
  read and write the last 128 bytes, close;
- written anew, on 5 MB files whose tag has no padding, with a comment that no padding
  holds, against the bare loop of a copy: the tag and the rest through a 64 KiB buffer into
  a new file, flushed, and renamed over the original.
Prints the report's table.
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
PASSES = 10


def makefiles(root):
    audio = winedll.makemp3(os.path.join(root, "tone.mp3"), 2.0)
    block = winedll.tagblock(b"Blue in Green", b"Miles Davis", b"Kind of Blue", b"1959", b"", 3, 8)
    for sub in ("inplace", "wine"):
        os.makedirs(os.path.join(root, sub))
    roomy = maketag(False)
    for i in range(COUNT):
        for sub, name in (("inplace", "%05d.mp3" % i), ("wine", "s%d.mp3" % i)):
            with open(os.path.join(root, sub, name), "wb") as f:
                f.write(roomy + audio + block)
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
             ratio(times, "save/tavisk", "save/limit"), "1.2x"),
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
            ("native, 5 MB written anew: save", med(times["anew/tavisk"]),
             ratio(times, "anew/tavisk", "anew/limit"), "1.2x"),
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
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
