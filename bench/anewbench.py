#!/usr/bin/env python3
"""anewbench.py - a save that writes the file anew, under wine, beside the bare Win32 loop of
the same work, side by side in one run.

usage: anewbench.py DLL WINEBENCH [DLL64 WINEBENCH64] [ROUNDS [FILES]]
       (tools/bench.sh passes both DLLs)

Files of about 3 MB whose 300 KB picture follows the text frames in a tag without padding,
so that the first save of each writes it anew: in each round, a folder of FILES such files
for the DLL (winebench's batch: load, title, save) and another for the bare loop
(winebench's bareanew: the tag read, a new file beside it, the copy in 64 KiB pieces, the
flush, the rename), the one or the other going first in turn. Prints the milliseconds a
file of each round, of the save call alone and of the three calls, and the ratios of the
save's time and of the three calls' to the bare loop's.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

import winedll
from tagsbench import maketag


def files(folder, count, data):
    os.makedirs(folder)
    for i in range(count):
        with open(os.path.join(folder, "%05d.mp3" % i), "wb") as f:
            f.write(data)


def measure(dll, bench, rounds, count, root, data):
    """Per round, ms a file of the DLL and of the bare loop."""
    times = {"dll": [], "calls": [], "bare": []}
    winedll.start()
    try:
        for r in range(rounds):
            for who in (("dll", "bare") if r % 2 == 0 else ("bare", "dll")):
                folder = os.path.join(root, "%s-%s-%d" % (os.path.basename(dll), who, r))
                files(folder, count, data)
                prefix = winedll.winpath(folder) + "\\"
                args = (["batch", prefix, str(count), "Blue in Green, the first save"]
                        if who == "dll" else ["bareanew", prefix, str(count)])
                out = subprocess.run(["wine", bench, winedll.winpath(dll)] + args,
                                     capture_output=True, text=True).stdout
                if who == "dll":
                    m = re.search(r"mp3set=(\d+)ns save=(\d+)ns fails=0", out)
                    times["calls"].append(float(m.group(1)) / 1e6 if m else float("nan"))
                    times["dll"].append(float(m.group(2)) / 1e6 if m else float("nan"))
                else:
                    m = re.search(r"bare=(\d+)ns fails=0", out)
                    times["bare"].append(float(m.group(1)) / 1e6 if m else float("nan"))
                shutil.rmtree(folder)
    finally:
        winedll.stop()
    return times


def main():
    args = sys.argv[1:]
    pairs = []
    while len(args) >= 2 and args[0].endswith(".dll"):
        pairs.append((args[0], args[1]))
        args = args[2:]
    rounds = int(args[0]) if args else 8
    count = int(args[1]) if len(args) > 1 else 50
    root = tempfile.mkdtemp(prefix="tavisk-anewbench-")
    audio = winedll.makemp3(os.path.join(root, "tone.mp3"), 2.0)
    data = (maketag(True, padded=False, latin=True, title="Blue in Green, take two") +
            (audio * (2_700_000 // len(audio) + 1))[:2_700_000] +
            winedll.tagblock(b"Blue in Green", b"Miles Davis", b"Kind of Blue", b"1959", b"", 3,
                             8))
    print("| DLL | files | save ms a file (rounds) | bare loop ms a file | save / bare "
          "| load, title and save / bare |")
    print("|---|---|---|---|---|---|")
    for dll, bench in pairs:
        t = measure(dll, bench, rounds, count, root, data)
        # a round where a loop failed (nan) has no ratio
        ratio = lambda k: statistics.median(a / b for a, b in zip(t[k], t["bare"]) if a == a and b == b)
        print("| %s | %d x %d | %s | %s | %.2fx | %.2fx |" % (
            os.path.basename(dll), rounds, count, " ".join("%.2f" % x for x in t["dll"]),
            " ".join("%.2f" % x for x in t["bare"]), ratio("dll"), ratio("calls")))
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
