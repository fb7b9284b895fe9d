"""longrun.py - 200,000 calls into each DLL under wine, every kind of reply mixed, to show
that nothing leaks: the process's handle count and private bytes after the first 1,000
calls and at the end, side by side.

    PYTHONPATH=client python3 bench/longrun.py DLL CLIENTSIM [DLL CLIENTSIM ...]

A run of minutes, never a test: tools/longrun.sh builds both DLLs and runs it.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import winedll
from winedll import FIELDS, SONGBLOCK, winpath

TOTAL = 200_000
WARMUP = 1_000


def mixture(root):
    """The stream of calls, each with the reply it must give: reads and sets of every
    outcome, quoted and long paths, field commands and the information line."""
    audio = b"\xfb" * 2000
    def put(name, data):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path
    tagged = put("tagged.mp3", audio + SONGBLOCK)
    untagged = put("untagged.mp3", audio)
    written = put("written.mp3", audio)
    held = put("held.mp3", audio + SONGBLOCK)
    deep = root
    while len(winpath(deep)) < 300:
        deep = os.path.join(deep, "a folder of music %d" % len(deep))
    longname = put(os.path.join(deep, "song.mp3"), audio + SONGBLOCK)
    missing = os.path.join(root, "missing.mp3")
    read = b"Song\x01Band\x01NULL\x01Rock\x015\x012001\x01Fine"
    calls = [
        ("mp3read " + winpath(tagged), read),
        ("mp3read " + winpath(untagged), b"E:NO_TAG"),
        ("mp3read " + winpath(missing), b"E:NO_TAG"),
        ("mp3read " + winpath(held), b"E:NO_TAG"),
        ("mp3read NUL", b"E:NO_TAG"),
        ("mp3read \"%s\"" % winpath(tagged), read),
        ("mp3read " + winpath(longname), read),
        ("mp3read  ", b"E:NO_TAG"),
        ("mp3set set " + winpath(written), b"S:DONE"),
        ("mp3set set \"%s\" " % winpath(written), b"S:DONE"),
        ("mp3set set " + winpath(longname), b"S:DONE"),
        ("mp3set set " + winpath(held), b"E:FAILURE"),
        ("mp3set set " + winpath(missing), b"E:FAILURE"),
        ("mp3set set NUL", b"E:FAILURE"),
        ("mp3set set " + winpath(root), b"E:FAILURE"),
        ("mp3set title Song", b"Song"),
        ("mp3set track 5", b"5"),
        ("mp3set genre rock", b"Rock"),
        ("mp3set year 2001", b"2001"),
        ("mp3set title", b"E:NO_ARGS"),
        ("mp3set album x", b"album x"),
        ("About", None),
    ]
    readonly = None
    if os.geteuid() == 0:
        readonly = put("readonly.mp3", audio)
        if subprocess.run(["chattr", "+i", readonly], capture_output=True).returncode == 0:
            calls.append(("mp3set set " + winpath(readonly), b"E:FAILURE"))
        else:
            readonly = None
    return calls, held, readonly


def streamlines(calls, about):
    return [winedll.threadcall(0, line, want if want is not None else about)
            for line, want in calls]


def measure(root):
    calls, held, readonly = mixture(root)
    about = winedll.replies(winedll.run(["About"]))[0].data
    stream = streamlines(calls, about)
    first = WARMUP // len(calls)
    rest = (TOTAL - first * len(calls)) // len(calls)
    try:
        with winedll.holding(":lock", held):
            out = winedll.run(FIELDS + stream + [":go %d" % first, ":usage"] + stream +
                              [":go %d" % rest, ":usage", ":handles"], timeout=3600)
    finally:
        if readonly:
            subprocess.run(["chattr", "-i", readonly])
    threads = [l for l in out if l.startswith(":thread")]
    if any(" bad=0" not in l for l in threads if " calls=" in l) or len(threads) != 2:
        raise SystemExit("wrong replies: %s" % threads)
    usage = [dict(kv.split("=") for kv in l.split()[1:]) for l in out if l.startswith(":usage")]
    ncalls = (first + rest) * len(calls)
    return first * len(calls), ncalls, usage, [l for l in out if l.startswith(":handles")][0]


def main():
    args = sys.argv[1:]
    if not args or len(args) % 2:
        raise SystemExit(__doc__)
    winedll.start()
    rows = []
    try:
        for dll, client in zip(args[::2], args[1::2]):
            winedll.DLL, winedll.CLIENT = dll, client
            root = tempfile.mkdtemp(prefix="tavisk-longrun-")
            try:
                warm, total, usage, handles = measure(root)
            finally:
                shutil.rmtree(root, ignore_errors=True)
            a, b = usage
            rows.append("| %s | %d | %s | %s | %d | %s | %s | %+d | `%s` |" % (
                os.path.basename(dll), total, a["handles"], b["handles"], warm,
                a["private"], b["private"], int(b["private"]) - int(a["private"]), handles))
    finally:
        winedll.stop()
    print("| DLL | calls | handles after the first calls | handles at the end | first calls "
          "| private bytes after them | at the end | difference | the DLL's own handles |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    print("\n".join(rows))


if __name__ == "__main__":
    main()
