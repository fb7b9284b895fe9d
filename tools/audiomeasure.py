#!/usr/bin/env python3
"""audiomeasure.py - the length and bitrate of every file of audiokit's set, as tavisk, ffprobe,
mutagen and TagLib read them, beside what ffmpeg decodes: AUDIO.md's table.

usage: audiomeasure.py CORECLI      (a native build's corecli; the DLLs run the same core)

The truth of a length is the samples ffmpeg decodes and plays, its gapless trims applied,
over the rate (for the file with junk before its first frame, those of the same audio
without the junk, as ffmpeg decodes a false frame there); the truth of a bitrate the
audio's own bytes over its frames' samples (audiokit's walk, tags and a header frame left
out). Each peer's figure is given with its error beside it.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "peers"))
import audiokit  # noqa: E402


def tavisk(corecli, paths):
    text = "".join("mp3info %s\n" % p for p in paths).encode()
    out = subprocess.run([corecli], input=text, capture_output=True, check=True).stdout
    got = []
    for line in out.decode().splitlines():
        fields = line.split(" = 3 ok ", 1)[1].split("^A")
        got.append({"ms": float(fields[0]), "kbps": float(fields[1]), "source": fields[6]}
                   if len(fields) == 7 else None)
    return got


def error(value, truth, unit):
    if value is None:
        return "none"
    d = value - truth
    if abs(d) < 0.5:
        return "%.0f" % value
    percent = 100 * d / truth if truth else 0
    return "%.0f (%+.0f %s, %+.1f%%)" % (value, d, unit, percent)


def main():
    corecli = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="tavisk-audiomeasure-")
    program = os.path.join(folder, "taglibpeer")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "taglib"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["g++", "-O1", "-o", program,
                    os.path.join(HERE, "..", "tests", "peers", "taglibpeer.cpp")] + flags,
                   check=True)
    files = audiokit.fileset(folder)
    paths = dict((n, p) for n, p, _ in files)
    ours = tavisk(corecli, [p for _, p, _ in files])
    print("| file | decoded ms | tavisk ms | ffprobe ms | mutagen ms | TagLib ms | "
          "audio kbps | tavisk kbps | ffprobe kbps | mutagen kbps | TagLib kbps |")
    print("|---" * 11 + "|")
    for (name, path, _), mine in zip(files, ours):
        samples, rate = audiokit.decoded(paths["vbrv2"] if name == "junk" else path)
        truth = samples * 1000 / rate
        rate_truth = audiokit.audiorate(path)
        probe = audiokit.ffprobe(path)
        mut = audiokit.mutagenreads(path) or {"ms": None, "kbps": None}
        tl = audiokit.taglibreads(program, path) or {"ms": None, "kbps": None}
        print("| %s | %.0f | %s (%s) | %s | %s | %s | %.1f | %s | %s | %s | %s |" % (
            name, truth, error(mine["ms"], truth, "ms"), mine["source"],
            error(probe["ms"], truth, "ms"), error(mut["ms"], truth, "ms"),
            error(tl["ms"], truth, "ms"), rate_truth, error(mine["kbps"], rate_truth, "kbps"),
            error(probe["kbps"], rate_truth, "kbps"), error(mut["kbps"], rate_truth, "kbps"),
            error(tl["kbps"], rate_truth, "kbps")))
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
