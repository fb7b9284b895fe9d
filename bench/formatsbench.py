#!/usr/bin/env python3
"""formatsbench.py - mp3tags on a FLAC and an MP4 file whose 300 KB cover stands before
their tags, beside the bare system calls of the same read, TagLib and mutagen, natively,
side by side in one run.

usage: formatsbench.py BENCHBINARY    (tools/bench.sh passes it)

Each kind's file is made once by tests/peers/formatkit.py (ffmpeg's second of tone, every
field tagged by mutagen, the cover moved before the tags) and copied COUNT times. The
limit is the system calls one mp3tags of the first file makes through the file layer,
recorded there and replayed bare on each file: the same reads of the same bytes
(taviskbench --formats). TagLib's FileRef and its title runs in rounds of its own beside
mp3tags; mutagen's File and its tags in a loop of its own. Prints the report's table.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "peers"))
import mutagen  # noqa: E402
import mutagen.aiff  # noqa: E402,F401
import mutagen.wave  # noqa: E402,F401

import formatkit  # noqa: E402
from tagsbench import printtable, ratio  # noqa: E402

COUNT = int(os.environ.get("TAVISK_BENCH_FORMATFILES", "1000"))
PASSES = 12


def makemp4first(path):
    """An M4A file whose moov (cover first in its ilst) comes before its mdat."""
    formatkit.makemp4(path, "aac")


def makefiles(root):
    made = {}
    for kind, maker, ext in (("flac", formatkit.makeflac, "flac"), ("m4a", makemp4first, "m4a")):
        one = os.path.join(root, "one." + ext)
        maker(one)
        made[kind] = os.path.getsize(one)
        os.makedirs(os.path.join(root, kind))
        for i in range(COUNT):
            shutil.copyfile(one, os.path.join(root, kind, "%05d.%s" % (i, ext)))
    return made


def mutagenread(root, kind):
    paths = sorted(os.path.join(root, kind, f) for f in os.listdir(os.path.join(root, kind)))
    best = None
    for _ in range(3):
        start = time.perf_counter()
        for p in paths:
            f = mutagen.File(p)
            f.tags and list(f.tags.keys())
        took = (time.perf_counter() - start) / len(paths) * 1e9
        best = took if best is None else min(best, took)
    return best


def main():
    binary = sys.argv[1]
    root = tempfile.mkdtemp(prefix="tavisk-formatsbench-")
    try:
        sizes = makefiles(root)
        import json
        p = subprocess.run([binary, "--formats", root, str(PASSES)], check=True,
                           capture_output=True, text=True)
        times = json.loads(p.stdout)
        sys.stdout.write(p.stderr)
        print("File sizes: " + ", ".join("%s %d bytes" % kv for kv in sizes.items()) + ".")
        rows = []
        med = statistics.median
        for kind, label in (("flac", "FLAC"), ("m4a", "MP4 (AAC)")):
            rows.append(("%s, 300 KB cover first: mp3tags" % label, med(times[kind + "/tavisk"]),
                         ratio(times, kind + "/tavisk", kind + "/limit"), "1.10x"))
            rows.append(("%s: the limit again (A/A)" % label, med(times[kind + "/limit/again"]),
                         ratio(times, kind + "/limit/again", kind + "/limit"), ""))
            rows.append(("%s: TagLib's read, against mp3tags" % label, med(times[kind + "/taglib"]),
                         ratio(times, kind + "/taglib", kind + "/taglib/tavisk"), ""))
            m = mutagenread(root, kind)
            rows.append(("%s: mutagen's read, against mp3tags" % label, m,
                         m / med(times[kind + "/tavisk"]), ""))
        printtable(rows)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
