"""killtest.py - saves killed at random moments: after each kill the file is under its name
and is one of the versions the saves make whole, its picture and audio are the original's,
its attributes are kept, and the next save leaves no new file behind.

    killtest.py native KILLS [SEED]    the core through corecli (TAVISK_CORECLI)
    killtest.py wine KILLS [SEED]      the DLL through clientsim (TAVISK_DLL, TAVISK_CLIENT)

A host process is given a sequence of saves of one file and killed (SIGKILL, its whole
process group) at a moment drawn between its start and the end of the sequence as a run
without a kill takes it. Four files take turns: one whose tag has no room, whose first
save writes a 20 MB file anew; one whose 8 MB picture comes before the shown frames, saved
in place; one whose 8 MB picture comes after them in a tag with room, which a title of
another length would once have shifted in place. Prints the counts and exits 1 unless no
file was lost, torn, left with other attributes or followed by a new file. A fourth file
holds an APEv2 tag with a 2 MB cover before its block, which each save rewrites, growing and
shrinking with the titles, so that each save writes the file anew. The versions a
file may be in are those a run without a kill leaves after each of its saves, and, where
a save was written in place, that save's ID3v2 tag with the block before it: the order of
its two writes."""
import concurrent.futures
import hashlib
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "client"))
import winedll  # noqa: E402

FIELDS = ["mp3set artist Band", "mp3set year 2001", "mp3set comment Fine", "mp3set track 5",
          "mp3set genre 17"]
# the titles of the saves, one after the other: long and short
TITLES = ["A new title of some length " * 8, "Short", "Middle length title", "x" * 1500]
# the saves of a host: the titles round and round, so that saves in place, which take a
# fraction of a millisecond, fill enough of the host's time to be killed in
SEQUENCE = TITLES * 10


def frame(fid, content):
    return fid + struct.pack(">I", len(content)) + b"\0\0" + content


def tag(body, padding):
    size = len(body) + padding
    safe = bytes([size >> 21 & 0x7F, size >> 14 & 0x7F, size >> 7 & 0x7F, size & 0x7F])
    return b"ID3\3\0\0" + safe + body + bytes(padding)


def noise(n, seed):
    """Bytes that are no tag: no "ID3" at the start, no "TAG" at the end."""
    return random.Random(seed).randbytes(n).replace(b"TAG", b"tag").replace(b"ID3", b"id3")


PICTURE = frame(b"APIC", b"\0image/jpeg\0\3\0" + noise(8 << 20, 1))
TEXT = frame(b"TIT2", b"\0Old title") + frame(b"TPE1", b"\0Old band")
BLOCK = b"TAG" + b"Old title".ljust(30, b"\0") + bytes(95)  # 128 bytes in all

def apetag(items):
    """An APEv2 tag of (key, flags, value) items, with a header and a footer."""
    body = b"".join(struct.pack("<II", len(v), fl) + k + b"\0" + v for k, fl, v in items)
    def ends(flags):
        return (b"APETAGEX" + struct.pack("<IIII", 2000, len(body) + 32, len(items), flags) +
                bytes(8))
    return ends(0xA0000000) + body + ends(0x80000000)


# an APE tag beside the ID3v2 tag, with a cover of its own: each title changes its size
APE = apetag([(b"Title", 0, b"Old title"), (b"Cover Art (Front)", 2, b"front.jpg\0" +
                                             noise(2 << 20, 6)), (b"Artist", 0, b"Old band")])

SCENES = {
    # no padding: the first save writes the file anew
    "anew": lambda: tag(TEXT + frame(b"PRIV", b"me\0" + noise(4000, 2)), 0) + noise(20 << 20, 3),
    # the picture first: every save in place
    "picturefirst": lambda: tag(PICTURE + TEXT, 8192) + noise(2 << 20, 4) + BLOCK,
    # the picture after the text, room to spare: a title of another length moves it
    "pictureafter": lambda: tag(TEXT + PICTURE, 65536) + noise(2 << 20, 5) + BLOCK,
    # an APE tag before the block, whose title changes its size with every save
    "ape": lambda: tag(TEXT, 4096) + noise(2 << 20, 7) + APE + BLOCK,
}


def pictureof(data):
    """The APIC frame's bytes in the tag data begins with, or None."""
    end = winedll.v2size(data[:10]) if data[:3] == b"ID3" else 0
    at = 10
    while at + 10 <= end and data[at] != 0:
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        if data[at:at + 4] == b"APIC":
            return data[at:at + 10 + size]
        at += 10 + size
    return None


def apeof(data):
    """Where the APE tag before a block (or at the end) begins and ends, or None."""
    end = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    footer = data[end - 32:end]
    if footer[:8] != b"APETAGEX":
        return None
    size, flags = struct.unpack("<I", footer[12:16])[0], struct.unpack("<I", footer[20:24])[0]
    return end - size - (32 if flags & 0x80000000 else 0), end


def apecoverof(data):
    """The binary items of the APE tag, as they lie, or None."""
    span = apeof(data)
    if not span:
        return None
    start, end = span
    body = data[start:end - 32]
    if body[:8] == b"APETAGEX":
        body = body[32:]
    out, at = [], 0
    while at + 8 < len(body):
        length, flags = struct.unpack("<II", body[at:at + 8])
        key_end = body.index(b"\0", at + 8)
        if (flags >> 1) & 3:
            out.append(body[at + 8:key_end + 1 + length])
        at = key_end + 1 + length
    return out


def audioof(data):
    """The bytes after the tag and before an APE tag and a block."""
    start = winedll.v2size(data[:10]) if data[:3] == b"ID3" else 0
    end = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    span = apeof(data)
    return data[start:span[0] if span else end]


class host:
    """One form of the saving program."""

    def __init__(self, form):
        self.form = form

    def command(self):
        if self.form == "native":
            return [os.environ["TAVISK_CORECLI"]]
        return ["wine", winedll.CLIENT, winedll.winpath(winedll.DLL)]

    def path(self, path):
        return path if self.form == "native" else winedll.winpath(path)

    def lines(self, path, titles):
        out = ["mp3set title Start"] + FIELDS
        for t in titles:
            out += ["mp3set title " + t, "mp3set save " + self.path(path)]
        return "".join(l + "\n" for l in out).encode()

    def start(self, path, titles):
        p = subprocess.Popen(self.command(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        p.stdin.write(self.lines(path, titles))
        p.stdin.close()
        return p

    def run(self, path, titles):
        p = self.start(path, titles)
        out = p.stdout.read().decode("ascii", "replace")
        p.wait()
        return out.count("S:DONE")

    def attributes(self, path):
        """What a user sees of the file besides its bytes: the mode natively; under
        wine the DOS attributes it keeps beside the file, and the mode's write bits."""
        mode = os.stat(path).st_mode & 0o7777
        if self.form == "native":
            return mode
        try:
            dos = int(os.getxattr(path, "user.DOSATTRIB").split(b"\0")[0], 16)
        except (OSError, ValueError):
            dos = 0
        return (dos & 0x7, mode & 0o222)


def versions(h, scene, folder):
    """The hashes of every version a killed sequence of scene may leave, each named,
    and how long a whole sequence and the host's start alone take."""
    made = {}
    original = SCENES[scene]()
    made[hashlib.sha256(original).hexdigest()] = "V0"
    # the host's own start, which no kill need probe
    t = time.monotonic()
    h.run(os.path.join(folder, "none.mp3"), [])
    started = time.monotonic() - t
    # the versions of one round of titles and of the first of the next, which must be
    # the first round's first again: the saves after it go round the same versions
    got = [original]
    for k in range(1, len(TITLES) + 2):
        path = os.path.join(folder, "ref%d.mp3" % k)
        with open(path, "wb") as f:
            f.write(original)
        if h.run(path, SEQUENCE[:k]) != k:
            raise AssertionError("%s: the reference run of %d saves failed" % (scene, k))
        with open(path, "rb") as f:
            got.append(f.read())
        os.remove(path)
    if got[-1] != got[1]:
        raise AssertionError("%s: a round of titles does not come back to its first version"
                             % scene)
    for k in range(1, len(got)):
        made[hashlib.sha256(got[k]).hexdigest()] = "V%d" % ((k - 1) % len(TITLES) + 1)
        # a save in place cut off between its two writes: its ID3v2 tag, the block before
        before, after = got[k - 1], got[k]
        if len(after) == len(before) and len(after) > 128:
            made[hashlib.sha256(after[:-128] + before[-128:]).hexdigest()] = "V%d-oldblock" % k
    path = os.path.join(folder, "whole.mp3")
    with open(path, "wb") as f:
        f.write(original)
    t = time.monotonic()
    if h.run(path, SEQUENCE) != len(SEQUENCE):
        raise AssertionError("%s: the whole reference run failed" % scene)
    took = time.monotonic() - t
    os.remove(path)
    return original, made, (started, took)


def group(pgid):
    """The processes of the process group pgid: under wine the host's own process is a
    child of the one started (start.exe)."""
    out = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[2]) == pgid:
                    out.append(pid)
            except (OSError, IndexError, ValueError):
                pass
    return out


def waitforopen(p, path, deadline):
    """Waits until a process of p's group has the file at path open; returns False if p
    ended or the deadline passed first."""
    real = os.path.realpath(path)
    pids, looked = [], 0.0
    while time.monotonic() < deadline and p.poll() is None:
        if time.monotonic() - looked > 0.01:
            pids, looked = group(p.pid), time.monotonic()
        for pid in pids:
            fds = "/proc/%s/fd" % pid
            try:
                for fd in os.listdir(fds):
                    try:
                        if os.readlink(os.path.join(fds, fd)) == real:
                            return True
                    except OSError:
                        pass
            except OSError:
                pass
        time.sleep(0.0005)
    return False


def trial(h, scene, original, made, window, seed, folder):
    """One kill; returns what was found: 'lost', 'torn', 'attributes', 'stray', 'failed'
    or the name of the version the file was in."""
    rnd = random.Random(seed)
    path = os.path.join(folder, "song.mp3")
    with open(path, "wb") as f:
        f.write(original)
    os.chmod(path, 0o640)
    want = h.attributes(path)
    p = h.start(path, SEQUENCE)
    late = False
    started, took = window
    # half the kills are drawn from the moment the host first opens the file, over the
    # first part of its saves (the first, which may write the file anew, and the next):
    # the start of a wine process varies too much to be drawn over; half over the whole
    # run, the host's start left out
    if seed % 2:
        opened = waitforopen(p, path, deadline=time.monotonic() + 10 * took + 5)
        time.sleep(rnd.uniform(0, 0.3 * max(took - started, 0.005)) if opened else 0)
    else:
        time.sleep(rnd.uniform(0.9 * started, 1.5 * took))
    if p.poll() is not None:
        late = True
    try:
        os.killpg(p.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    p.wait()
    p.stdout.close()
    if not os.path.exists(path):
        return "lost"
    with open(path, "rb") as f:
        data = f.read()
    found = made.get(hashlib.sha256(data).hexdigest())
    if (found is None or pictureof(data) != pictureof(original) or
            audioof(data) != audioof(original) or apecoverof(data) != apecoverof(original)):
        return "torn"
    if h.attributes(path) != want:
        return "attributes"
    if h.run(path, ["After the kill"]) != 1:
        return "failed"
    if [n for n in os.listdir(folder) if n.startswith(".tavisk-")]:
        return "stray"
    # a kill after the host had ended proves nothing of a save
    return found + (" (after the end)" if late else "")


def main():
    form, kills = sys.argv[1], int(sys.argv[2])
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else int(time.time())
    h = host(form)
    if form == "wine":
        winedll.start()
    root = tempfile.mkdtemp(prefix="tavisk-kill-")
    try:
        refs = {}
        for scene in SCENES:
            refs[scene] = versions(h, scene, root)
        counts = {}
        jobs = min(4, os.cpu_count() or 2)
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            futures = []
            for i in range(kills):
                scene = list(SCENES)[i % len(SCENES)]
                folder = os.path.join(root, "k%d" % i)
                os.mkdir(folder)
                futures.append((scene, folder, pool.submit(trial, h, scene, *refs[scene],
                                                           seed * 1000 + i, folder)))
            for scene, folder, f in futures:
                key = (scene, f.result())
                counts[key] = counts.get(key, 0) + 1
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)
        if form == "wine":
            winedll.stop()
    bad = 0
    print("killtest %s (%s): %d kills, seed %d" % (form, os.path.basename(winedll.DLL or "core"),
                                                   kills, seed))
    for (scene, found), n in sorted(counts.items()):
        wrong = found in ("lost", "torn", "attributes", "stray", "failed")
        bad += n if wrong else 0
        print("  %-13s %-28s %4d%s" % (scene, found, n, "  <- FAILURE" if wrong else ""))
    for what in ("lost", "torn", "attributes", "stray", "failed"):
        print("  %s: %d" % (what, sum(n for (s, f), n in counts.items() if f == what)))
    print("%d passed, %d failed" % (kills - bad, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
