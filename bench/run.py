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


def main():
    binary, dll, client, dll64, client64 = sys.argv[1:6]
    root = sys.argv[6] if len(sys.argv) > 6 else tempfile.mkdtemp(prefix="tavisk-bench-")
    try:
        size = makefiles(root)
        r = rounds(binary, root)
        g = googlebench(binary, root)
        mut = mutagenread(root)
        rsys = syscalls(binary, "read", os.path.join(root, "tagged", "00000.mp3"))
        wsys = syscalls(binary, "write", os.path.join(root, "retagged", "00001.mp3"))
        asys = syscalls(binary, "append", os.path.join(root, "untagged", "00001.mp3"))
        wine = [(bits, winebench(d, c, os.path.join(root, "tagged", "00002.mp3"),
                                 os.path.join(root, "winetagged", "f")))
                for bits, d, c in (("32-bit", dll, client), ("64-bit", dll64, client64))]
    finally:
        shutil.rmtree(root, ignore_errors=True)

    def row(name, ns, ref, refname):
        return "| %s | %.0f | %.2fx %s |" % (name, ns, ns / ref, refname)

    def ns(name):
        return statistics.median(r[name])

    def ratio(name, ref):
        """The median of the per-round ratios of name to ref."""
        return statistics.median(a / b for a, b in zip(r[name], r[ref]))

    def roundrow(name, what, refs):
        return "| %s | %.0f | %s |" % (name, ns(what), ", ".join(
            "%.2fx %s" % (ratio(what, ref), label) for ref, label in refs))

    print("Machine: %s; %d files of %d bytes, warm cache.\n" % (machine(), COUNT, size + 128))
    print("| measurement | ns per call | ratio |")
    print("|---|---:|---:|")
    limit = [("read/limit", "of the limit")]
    for name, what in (("read: bare limit", "read/limit"),
                       ("read: bare limit again (A/A)", "read/limit/again"),
                       ("read: tavisk read command", "read/tavisk"),
                       ("read: tavisk read command, code page client", "read/codepage")):
        print(roundrow(name, what, limit))
    # the limit with each of its four calls through two more frames: what a frame costs
    framecost = (ns("read/limit/framed") - ns("read/limit")) / 8
    print(roundrow("read: bare limit, each call through two more frames (%.1f ns a frame)"
                   % framecost, "read/limit/framed", limit))
    limit = [("read/limit/latin", "of that limit")]
    for name, what in (("read: bare limit on the files with Latin letters", "read/limit/latin"),
                       ("read: Latin letters, UTF-8 client", "read/latin"),
                       ("read: Latin letters, code page client", "read/latin/codepage")):
        print(roundrow(name, what, limit))
    print(roundrow("read: TagLib (MPEG::File, no audio properties)", "read/taglib",
                   [("read/taglib/tavisk", "of tavisk in the same rounds")]))
    print(row("read: mutagen (id3.ID3)", mut, ns("read/tavisk"), "of tavisk"))
    small = g["readbysize/tavisk/0"]
    for i, label in enumerate(("33 KB", "100 MB", "4 GiB + 1 MiB, sparse")):
        print(row("read a file of " + label, g["readbysize/tavisk/%d" % i], small, "of 33 KB"))
    for kind in ("replace", "append"):
        lim, chk = kind + "/limit", kind + "/limit/checked"
        print(roundrow(kind + ": bare limit", lim, [(lim, "of the limit")]))
        print(roundrow(kind + ": bare limit again (A/A)", lim + "/again", [(lim, "of the limit")]))
        print(roundrow(kind + ": bare limit with the type check (7 calls)", chk,
                       [(lim, "of the limit")]))
        if chk + "/latin" in r:
            print(roundrow(kind + ": bare limit with the type check, files with Latin letters",
                           chk + "/latin",
                           [(lim, "of the limit")]))
        for name, label in (("tavisk", ""), ("codepage", ", code page client"),
                            ("latin", ", Latin letters")):
            # the replacing Latin writes go to files of their own, with a limit of their own
            latinchk = chk + "/latin" if name == "latin" and chk + "/latin" in r else chk
            print(roundrow("%s: tavisk set command%s" % (kind, label), "%s/%s" % (kind, name),
                           [(latinchk, "of the checked limit"), (lim, "of the limit")]))
    print(roundrow("replace: TagLib save", "replace/taglib",
                   [("replace/taglib/tavisk", "of tavisk in the same rounds")]))
    ascii = g["settext/ascii/codepage"]
    print(row("title, ASCII, code page client", ascii, ascii, "of itself"))
    print(row("title, ASCII, UTF-8 client", g["settext/ascii/utf8"], ascii, "of the code page client"))
    print(row("title, Latin letters, UTF-8 client", g["settext/latin/utf8"], ascii,
              "of ASCII from a code page client"))
    for bits, got in wine:
        for what, label in (("read", "mp3read"), ("set", "mp3set set")):
            if what in got:
                cmd, bare, again = got[what]
                print(row("wine, %s: bare Win32 loop for %s" % (bits, label), bare, bare,
                          "of the limit"))
                print(row("wine, %s: the same loop again (A/A)" % bits, again, bare,
                          "of the limit"))
                print(row("wine, %s: %s through the DLL" % (bits, label), cmd, bare,
                          "of the limit"))
    print("\nSystem calls per call (strace -c, start-up subtracted):\n")
    for name, calls in (("read", rsys), ("write (replace)", wsys), ("write (append)", asys)):
        print("- %s: %.0f in all: %s" % (name, sum(calls.values()),
              ", ".join("%s %.0f" % kv for kv in sorted(calls.items()))))


if __name__ == "__main__":
    main()
