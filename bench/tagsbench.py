#!/usr/bin/env python3
"""tagsbench.py - mp3tags against its bare limit, TagLib and mutagen, natively and under wine.

usage: tagsbench.py BENCHBINARY DLL WINEBENCH DLL64 WINEBENCH64
       (tools/bench.sh passes them)

Two kinds of file: a 4 KB ID3v2.3 tag (the seven shown frames and padding) and the same
with a 300 KB picture after the text frames, both before audio and an ID3v1 block. The
page limit does the I/O mp3tags makes: open, read the file's first 4 KiB (the header and a
tag that fits), the rest of the tag's first 64 KiB where it does not, read the last 128
bytes, close. The limit reads as a reader that takes the header first: open, read the
header, read the tag's first 64 KiB, read the last 128 bytes, close. Prints the report's
table.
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

COUNT = int(os.environ.get("TAVISK_BENCH_TAGFILES", "2000"))
PASSES = 20


def maketag(picture, padded=True, latin=False, title="Blue in Green"):
    """The seven shown frames as an ID3v2.3 tag of 4 KB with padding (without: no padding),
    or with a 300 KB picture after them and 1 KB of padding; their text in UTF-16, or with
    latin in ISO-8859-1."""
    e = 0 if latin else 1
    t = id3.ID3()
    t.add(id3.TIT2(encoding=e, text=title))
    t.add(id3.TPE1(encoding=e, text="Miles Davis"))
    t.add(id3.TALB(encoding=e, text="Kind of Blue"))
    t.add(id3.TCON(encoding=0, text="(8)"))
    t.add(id3.TRCK(encoding=0, text="3/12"))
    t.add(id3.TYER(encoding=0, text="1959"))
    t.add(id3.COMM(encoding=e, lang="eng", desc="", text="Modal, and slow"))
    if picture:
        t.add(id3.APIC(encoding=0, mime="image/jpeg", type=3, desc="",
                       data=b"\xff\xd8" + bytes(range(256)) * 1200))
    path = tempfile.mktemp()
    open(path, "wb").close()
    t.save(path, v2_version=3, padding=lambda info: 0 if not padded else
           4096 - 10 - (info.size - info.padding) if not picture else 1024)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def makefiles(root):
    audio = winedll.makemp3(os.path.join(root, "tone.mp3"), 2.0)
    block = winedll.tagblock(b"Blue in Green", b"Miles Davis", b"Kind of Blue", b"1959", b"", 3, 8)
    sizes = {}
    for sub, picture in (("tags4k", False), ("tagspic", True)):
        tag = maketag(picture)
        sizes[sub] = len(tag)
        os.makedirs(os.path.join(root, sub))
        for i in range(COUNT):
            with open(os.path.join(root, sub, "%05d.mp3" % i), "wb") as f:
                f.write(tag + audio + block)
    return sizes


def ratio(times, name, base):
    return statistics.median(a / b for a, b in zip(times[name], times[base]))


def mutagenread(root, sub):
    paths = [os.path.join(root, sub, f) for f in sorted(os.listdir(os.path.join(root, sub)))]
    best = None
    for _ in range(3):
        start = time.perf_counter()
        for p in paths:
            t = id3.ID3(p)
            [t.get(k) for k in ("TIT2", "TPE1", "TALB", "TCON", "TRCK", "TDRC")]
            t.getall("COMM")
        took = (time.perf_counter() - start) / len(paths) * 1e9
        best = took if best is None else min(best, took)
    return best


def printtable(rows, unit="ns per call"):
    """The report's table: each row's measurement, nanoseconds, ratio and target."""
    print()
    print("| measurement | %s | ratio | target |" % unit)
    print("|---|---:|---:|---|")
    for what, ns, r, target in rows:
        print("| %s | %.0f | %.2fx | %s |" % (what, ns, r, target))


def winerun(dll, bench, what, path, n, *fields):
    """winebench's figures for what (mp3tags, mp3set save, ...) under wine: the command's, the
    bare loop's and the bare loop's again, in ns per call; None where it failed."""
    winedll.start()
    try:
        out = subprocess.run(["wine", bench, winedll.winpath(dll), what, winedll.winpath(path),
                              str(n)] + list(fields), capture_output=True, text=True).stdout
    finally:
        winedll.stop()
    import re
    m = re.search(r"^%s n=\d+ \w+=(\d+)ns bare=(\d+)ns again=(\d+)ns ratio=[\d.]+ fails=0" % what,
                  out, re.M)
    return tuple(float(x) for x in m.groups()) if m else None


def winetags(dll, bench, path, n=20000):
    return winerun(dll, bench, "tags", path, n)


def main():
    binary, dll, client, dll64, client64 = sys.argv[1:6]
    root = tempfile.mkdtemp(prefix="tavisk-tagsbench-")
    try:
        sizes = makefiles(root)
        import json
        times = json.loads(subprocess.run([binary, "--tags", root, str(PASSES)], check=True,
                                          capture_output=True, text=True).stdout)
        rows = []
        for sub, label in (("tags4k", "4 KB tag"), ("tagspic", "300 KB picture")):
            med = statistics.median
            page = sub + "/limit/page"
            rows.append(("native, %s: mp3tags, UTF-8 client, of its own calls" % label,
                         med(times[sub + "/tavisk"]), ratio(times, sub + "/tavisk", page),
                         "1.10x"))
            if sub == "tags4k":
                rows.append(("native, %s: mp3tags, code page client, of its own calls" % label,
                             med(times[sub + "/codepage"]),
                             ratio(times, sub + "/codepage", page), "1.10x"))
            rows.append(("native, %s: its own calls, of the header-first limit" % label,
                         med(times[page]), ratio(times, page, sub + "/limit"), ""))
            rows.append(("native, %s: mp3tags, UTF-8 client, of the header-first limit" % label,
                         med(times[sub + "/tavisk"]), ratio(times, sub + "/tavisk", sub + "/limit"),
                         ""))
            if sub == "tags4k":
                rows.append(("native, %s: the limit again (A/A)" % label,
                             med(times[sub + "/limit/again"]),
                             ratio(times, sub + "/limit/again", sub + "/limit"), ""))
                # what 100 lines of code cost after the kernel's calls (x86 builds)
                for key, what in (("jumplines", "one jump each"), ("straightlines", "straight")):
                    if sub + "/limit/" + key in times:
                        rows.append(("native, %s: the limit and 100 lines of code, %s" %
                                     (label, what), med(times[sub + "/limit/" + key]),
                                     ratio(times, sub + "/limit/" + key, sub + "/limit"), ""))
            rows.append(("native, %s: TagLib's read, against mp3tags" % label,
                         med(times[sub + "/taglib"]),
                         ratio(times, sub + "/taglib", sub + "/taglib/tavisk"), "3x or more"))
            mut = mutagenread(root, sub)
            rows.append(("native, %s: mutagen's read, against mp3tags" % label, mut,
                         mut / med(times[sub + "/tavisk"]), ""))
        for name, d, c in (("tavisk.dll", dll, client), ("tavisk64.dll", dll64, client64)):
            for sub, label in (("tags4k", "4 KB tag"), ("tagspic", "300 KB picture")):
                got = winetags(d, c, os.path.join(root, sub, "00000.mp3"))
                if got:
                    rows.append(("wine, %s, %s: mp3tags" % (name, label), got[0], got[0] / got[1],
                                 "1.10x"))
                    rows.append(("wine, %s, %s: the limit again (A/A)" % (name, label), got[2],
                                 got[2] / got[1], ""))
        print("Tag sizes: %s." % ", ".join("%s %d bytes" % kv for kv in sizes.items()))
        printtable(rows)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
