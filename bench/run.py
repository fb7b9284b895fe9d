#!/usr/bin/env python3
"""run.py - makes the benchmark files, runs every measurement side by side and prints the report.

usage: run.py BENCHBINARY DLL WINEBENCH DLL64 WINEBENCH64 [FILES]
       (tools/bench.sh passes the first five)
"""
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import winedll

COUNT = int(os.environ.get("TAVISK_BENCH_FILES", "10000"))
# passes of the rounds over all the files, in slices of 500
PASSES = 30
BLOCK = winedll.tagblock(b"Benchmark", b"tavisk", b"", b"2026", b"measured", 1, 17)
# what taviskbench's Latin writes store, in code page 1252
LATINBLOCK = winedll.tagblock("Motörhead Café Crème".encode("cp1252"),
                              "Björk Guðmundsdóttir".encode("cp1252"), b"", b"2026",
                              b"measured", 1, 17)
WINEFIELDS = ["title Benchmark", "artist tavisk", "year 2026", "comment measured", "track 1",
              "genre 17"]


def makefiles(root):
    audio = winedll.makemp3(os.path.join(root, "tone.mp3"), 2.0)
    for sub, tail, count in (("tagged", BLOCK, COUNT), ("latin", LATINBLOCK, COUNT),
                             ("retagged", BLOCK, COUNT), ("relatin", LATINBLOCK, COUNT),
                             ("untagged", b"", COUNT), ("winetagged", BLOCK, 2000)):
        os.makedirs(os.path.join(root, sub))
        for i in range(count):
            name = "f%d.mp3" % i if sub == "winetagged" else "%05d.mp3" % i
            with open(os.path.join(root, sub, name), "wb") as f:
                f.write(audio + tail)
    for name, size in (("size-33k.mp3", len(audio)), ("size-100m.mp3", 100 << 20),
                       ("size-4g.mp3", (1 << 32) + (1 << 20))):
        path = os.path.join(root, name)
        with open(path, "wb") as f:
            f.write(audio)
        os.truncate(path, size)
        with open(path, "ab") as f:
            f.write(BLOCK)
    return len(audio)


def googlebench(binary, root):
    """The title command and the reads by file size, in Google Benchmark's own loops."""
    out = os.path.join(root, "bench.json")
    # repetitions in random order, so that the machine's drift falls on every contender alike
    subprocess.run([binary, root, "--benchmark_min_time=0.2", "--benchmark_repetitions=25",
                    "--benchmark_enable_random_interleaving=true",
                    "--benchmark_report_aggregates_only=true", "--benchmark_out=" + out,
                    "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
    with open(out) as f:
        runs = json.load(f)["benchmarks"]
    # the median of the repetitions, in nanoseconds per call
    return {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}


def rounds(binary, root, passes=PASSES):
    """Every command beside its limits, in rounds: each one's nanoseconds per call in
    every round, by name."""
    out = subprocess.run([binary, "--rounds", root, str(passes)], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)


def mutagenread(root):
    import mutagen.id3
    files = sorted(os.listdir(os.path.join(root, "tagged")))
    paths = [os.path.join(root, "tagged", f) for f in files]
    best = None
    for _ in range(3):
        start = time.perf_counter()
        for p in paths:
            mutagen.id3.ID3(p).get("TIT2")
        took = (time.perf_counter() - start) / len(paths) * 1e9
        best = took if best is None else min(best, took)
    return best


def syscalls(binary, what, path, n=1000):
    def count(k):
        out = os.path.join(os.path.dirname(path), "strace.txt")
        subprocess.run(["strace", "-f", "-c", "-o", out, binary, "--loop", what, path, str(k)],
                       check=True, stdout=subprocess.DEVNULL)
        calls = {}
        with open(out) as f:
            for line in f:
                m = re.match(r"\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(\w+)$", line)
                if m:
                    calls[m.group(2)] = int(m.group(1))
        return calls
    base, many = count(0), count(n)
    per = {k: (many.get(k, 0) - base.get(k, 0)) / n for k in many}
    return {k: v for k, v in per.items() if v > 0.001 and k not in ("total", "truncate")}


def winebench(dll, bench, path, setprefix, n=20000, nset=2000):
    """mp3read and mp3set set under wine, each beside its bare Win32 loop, which runs
    twice a round (A/A)."""
    winedll.start()
    try:
        runs = [["read", winedll.winpath(path), str(n)],
                ["set", winedll.winpath(setprefix), str(nset)] + WINEFIELDS]
        out = "".join(subprocess.run(["wine", bench, winedll.winpath(dll)] + args,
                                     capture_output=True, text=True).stdout for args in runs)
    finally:
        winedll.stop()
    got = {}
    for what, name in (("read", "mp3read"), ("set", "mp3set")):
        m = re.search(r"^%s n=\d+ %s=(\d+)ns bare=(\d+)ns again=(\d+)ns ratio=[\d.]+ fails=(\d+)"
                      % (what, name), out, re.M)
        if m and m.group(4) == "0":
            got[what] = (float(m.group(1)), float(m.group(2)), float(m.group(3)))
    return got


def machine():
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = re.search(r"model name\s*:\s*(.*)", f.read()).group(1)
    except (OSError, AttributeError):
        pass
    return "%s, %d cores, Linux %s" % (cpu or platform.processor(), os.cpu_count(),
                                       platform.release())


# The report's rows of the rounds, in order: its label, the contender measured and the
# contenders it is measured against, each with the words of its ratio. Every contender
# that taviskbench --rounds measures is named here, and every one named here must have been
# measured: a row that goes missing, or a contender that no row shows, is an error.
ROUNDROWS = [
    ("read: bare limit", "read/limit", [("read/limit", "of the limit")]),
    ("read: bare limit again (A/A)", "read/limit/again", [("read/limit", "of the limit")]),
    ("read: bare limit, each call through two more frames", "read/limit/framed",
     [("read/limit", "of the limit")]),
    ("read: tavisk read command", "read/tavisk", [("read/limit", "of the limit")]),
    ("read: tavisk read command, code page client", "read/codepage",
     [("read/limit", "of the limit")]),
    ("read: bare limit on the files with Latin letters", "read/limit/latin",
     [("read/limit/latin", "of that limit")]),
    ("read: Latin letters, UTF-8 client", "read/latin", [("read/limit/latin", "of that limit")]),
    ("read: Latin letters, code page client", "read/latin/codepage",
     [("read/limit/latin", "of that limit")]),
    ("read: TagLib (MPEG::File, no audio properties)", "read/taglib",
     [("read/taglib/tavisk", "of tavisk in the same rounds")]),
    ("replace: bare limit", "replace/limit", [("replace/limit", "of the limit")]),
    ("replace: bare limit again (A/A)", "replace/limit/again", [("replace/limit", "of the limit")]),
    ("replace: bare limit with the type check (7 calls)", "replace/limit/checked",
     [("replace/limit", "of the limit")]),
    ("replace: bare limit with the type check, files with Latin letters",
     "replace/limit/checked/latin", [("replace/limit", "of the limit")]),
    ("replace: tavisk set command", "replace/tavisk",
     [("replace/limit/checked", "of the checked limit"), ("replace/limit", "of the limit")]),
    ("replace: tavisk set command, code page client", "replace/codepage",
     [("replace/limit/checked", "of the checked limit"), ("replace/limit", "of the limit")]),
    # the replacing Latin writes go to files of their own, with a limit of their own
    ("replace: tavisk set command, Latin letters", "replace/latin",
     [("replace/limit/checked/latin", "of the checked limit"), ("replace/limit", "of the limit")]),
    ("replace: TagLib save", "replace/taglib",
     [("replace/taglib/tavisk", "of tavisk in the same rounds")]),
    ("append: bare limit", "append/limit", [("append/limit", "of the limit")]),
    ("append: bare limit again (A/A)", "append/limit/again", [("append/limit", "of the limit")]),
    ("append: bare limit with the type check (7 calls)", "append/limit/checked",
     [("append/limit", "of the limit")]),
    ("append: tavisk set command", "append/tavisk",
     [("append/limit/checked", "of the checked limit"), ("append/limit", "of the limit")]),
    ("append: tavisk set command, code page client", "append/codepage",
     [("append/limit/checked", "of the checked limit"), ("append/limit", "of the limit")]),
    ("append: tavisk set command, Latin letters", "append/latin",
     [("append/limit/checked", "of the checked limit"), ("append/limit", "of the limit")]),
]
# the contenders measured only to be measured against
REFERENCES = {"read/taglib/tavisk", "replace/taglib/tavisk"}


def measure(binary, dll, client, dll64, client64, root):
    """Every measurement, side by side: the rounds, Google Benchmark's loops, mutagen, the
    system calls counted and the DLLs under wine."""
    size = makefiles(root)
    got = {"size": size, "rounds": rounds(binary, root), "google": googlebench(binary, root),
           "mutagen": mutagenread(root)}
    got["syscalls"] = [(name, syscalls(binary, what, os.path.join(root, sub, "00001.mp3")))
                       for name, what, sub in (("read", "read", "tagged"),
                                               ("write (replace)", "write", "retagged"),
                                               ("write (append)", "append", "untagged"))]
    got["wine"] = [(bits, winebench(d, c, os.path.join(root, "tagged", "00002.mp3"),
                                    os.path.join(root, "winetagged", "f")))
                   for bits, d, c in (("32-bit", dll, client), ("64-bit", dll64, client64))]
    return got


def report(got):
    r, g = got["rounds"], got["google"]
    shown = {name for _, name, _ in ROUNDROWS} | REFERENCES
    missing = sorted(shown - set(r))
    unshown = sorted(set(r) - shown)
    if missing or unshown:
        sys.exit("run.py: contenders not measured: %s; measured but in no row: %s"
                 % (missing or "none", unshown or "none"))

    def row(name, ns, ref, refname):
        return "| %s | %.0f | %.2fx %s |" % (name, ns, ns / ref, refname)

    def ns(name):
        return statistics.median(r[name])

    def ratio(name, ref):
        """The median of the per-round ratios of name to ref."""
        return statistics.median(a / b for a, b in zip(r[name], r[ref]))

    print("Machine: %s; %d files of %d bytes, warm cache.\n" % (machine(), COUNT,
                                                               got["size"] + 128))
    print("| measurement | ns per call | ratio |")
    print("|---|---:|---:|")
    for label, what, refs in ROUNDROWS:
        if what == "read/limit/framed":
            # four calls, each through two more frames: what a frame costs
            label += " (%.1f ns a frame)" % ((ratio(what, "read/limit") - 1) * ns("read/limit") / 8)
        print("| %s | %.0f | %s |" % (label, ns(what), ", ".join(
            "%.2fx %s" % (ratio(what, ref), words) for ref, words in refs)))
        if what == "read/taglib":
            print(row("read: mutagen (id3.ID3)", got["mutagen"], ns("read/tavisk"), "of tavisk"))
            small = g["readbysize/tavisk/0"]
            for i, size in enumerate(("33 KB", "100 MB", "4 GiB + 1 MiB, sparse")):
                print(row("read a file of " + size, g["readbysize/tavisk/%d" % i], small,
                          "of 33 KB"))
    ascii = g["settext/ascii/codepage"]
    print(row("title, ASCII, code page client", ascii, ascii, "of itself"))
    print(row("title, ASCII, UTF-8 client", g["settext/ascii/utf8"], ascii, "of the code page client"))
    print(row("title, Latin letters, UTF-8 client", g["settext/latin/utf8"], ascii,
              "of ASCII from a code page client"))
    for bits, wine in got["wine"]:
        for what, label in (("read", "mp3read"), ("set", "mp3set set")):
            if what in wine:
                cmd, bare, again = wine[what]
                print(row("wine, %s: bare Win32 loop for %s" % (bits, label), bare, bare,
                          "of the limit"))
                print(row("wine, %s: the same loop again (A/A)" % bits, again, bare,
                          "of the limit"))
                print(row("wine, %s: %s through the DLL" % (bits, label), cmd, bare,
                          "of the limit"))
    print("\nSystem calls per call (strace -c, start-up subtracted):\n")
    for name, calls in got["syscalls"]:
        print("- %s: %.0f in all: %s" % (name, sum(calls.values()),
              ", ".join("%s %.0f" % kv for kv in sorted(calls.items()))))


def main():
    root = sys.argv[6] if len(sys.argv) > 6 else tempfile.mkdtemp(prefix="tavisk-bench-")
    try:
        got = measure(*sys.argv[1:6], root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    report(got)


if __name__ == "__main__":
    main()
