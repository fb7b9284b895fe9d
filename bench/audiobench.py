#!/usr/bin/env python3
"""audiobench.py - what a length costs, side by side in one run: mp3info's reading, a bare
read of the same bytes, TagLib's accurate reading (audiobench) and mutagen's, over files of
the forms that decide the cost: a VBR file without a header (every frame walked), one with
LAME's header, and a CBR one with Info; each about 4 MB.

usage: audiobench.py AUDIOBENCH [ROUNDS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import mutagen.mp3

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "peers"))
import audiokit  # noqa: E402


def mutagentime(path):
    times = []
    for _ in range(5):
        start = time.perf_counter()
        mutagen.mp3.MP3(path).info.length
        times.append((time.perf_counter() - start) * 1e6)
    return sorted(times)[2]


def main():
    binary = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    folder = tempfile.mkdtemp(prefix="tavisk-audiobench-")
    try:
        measure(binary, rounds, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure(binary, rounds, folder):
    files = {
        "VBR, no header": audiokit.lame(folder, "walk", ["-V", "2", "-t"], seconds=300),
        "VBR, LAME header": audiokit.lame(folder, "xing", ["-V", "2"], seconds=300),
        "CBR 192, Info": audiokit.lame(folder, "info", ["-b", "192"], seconds=170),
    }
    got = {}
    for _ in range(rounds):
        out = subprocess.run([binary, "1"] + list(files.values()), check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            path, who, us = line.rsplit(" ", 2)
            got.setdefault((path, who), []).append(float(us))
        for path in files.values():
            got.setdefault((path, "mutagen"), []).append(mutagentime(path))
    print("| file | size | bare read | tavisk | tavisk / bare | TagLib | mutagen |")
    print("|---|---|---|---|---|---|---|")
    for name, path in files.items():
        m = {who: statistics.median(got[(path, who)]) for who in
             ("bare", "tavisk", "taglib", "mutagen")}
        print("| %s | %.1f MB | %.0f us | %.0f us | %.2fx | %.0f us | %.0f us |" % (
            name, os.path.getsize(path) / 1e6, m["bare"], m["tavisk"], m["tavisk"] / m["bare"],
            m["taglib"], m["mutagen"]))


if __name__ == "__main__":
    main()
