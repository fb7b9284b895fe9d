"""winedll.py - drives a tavisk DLL under wine through clientsim, which plays the client.

The one library of everything that runs the DLL under wine: the wine suites and the
peer tests (tests/wine, tests/peers), the demo (tools/demo.sh), the text measurement
(tools/textmeasure.py) and the benchmarks (bench/run.py), which find it through
PYTHONPATH. It holds a wine prefix of our own, clientsim's lines and its output turned
back into bytes, replies by the line that asked for them, a process that holds a file
open, the tag block as bytes and its fields by name, and MP3 files made with lame.
"""
import contextlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

DLL = os.environ.get("TAVISK_DLL", "")
CLIENT = os.environ.get("TAVISK_CLIENT", "")

_prefix = None
_keeper = None


class wineerror(AssertionError):
    """clientsim did not run as asked: wine failed to start it, it died, or it answered
    fewer commands than it was sent."""


def start():
    """Creates the wine prefix and waits until it is whole; call once before run()."""
    global _prefix
    _prefix = tempfile.mkdtemp(prefix="tavisk-wine-")
    os.environ["WINEPREFIX"] = _prefix
    os.environ["WINEDEBUG"] = os.environ.get("TAVISK_WINEDEBUG", "-all")
    # one prefix runs the 32-bit and the 64-bit DLL alike
    os.environ["WINEARCH"] = "win64"
    # no .NET or HTML engine: the prefix needs neither, and their installers would ask
    os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    os.environ.setdefault("LANG", "C.UTF-8")
    # The first process of a new prefix returns while wineboot still builds it in the
    # background (its registry, its services); a process started in that time, in
    # another locale, beside other suites doing the same, can find a prefix half made
    # and die before it prints anything. So the boot is waited for to its end: until
    # the prefix's wineserver has no process left and exits.
    boot = subprocess.run(["wine", "wineboot", "--init"], capture_output=True, timeout=600)
    subprocess.run(["wineserver", "-w"], capture_output=True, timeout=600)
    if boot.returncode != 0 or not os.path.exists(os.path.join(_prefix, "system.reg")):
        raise wineerror("wineboot --init in %s: exit status %d\n%s" % (
            _prefix, boot.returncode, boot.stderr.decode("utf-8", "replace")))
    # One process is kept running until stop(): a wineserver whose last process has
    # ended exits, and the next process that meets it exiting dies part-way (exit status
    # 1, nothing said); a suite starts hundreds of processes one after the other. The
    # prefix's own services start with this one, on its null output, so they hold no
    # pipe of a later run open.
    global _keeper
    _keeper = subprocess.Popen(["wine", "cmd"], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # and a second one waited for, so that the services are up, on null output, before
    # any run: a service that a run started would hold that run's pipes open
    subprocess.run(["wine", "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def stop():
    if _keeper:
        _keeper.stdin.close()
        try:
            _keeper.wait(timeout=60)
        except subprocess.TimeoutExpired:
            _keeper.kill()
    if _prefix:
        subprocess.run(["wineserver", "-k"], capture_output=True)
        shutil.rmtree(_prefix, ignore_errors=True)


def winpath(path):
    """The Windows form of a Linux path, through wine's drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def encode(line):
    """A host line as bytes: str lines are UTF-8, bytes pass through."""
    return line if isinstance(line, bytes) else line.encode("utf-8")


def clientprocess(lines=(), env=None):
    """Starts clientsim with the DLL loaded; more lines go to its stdin."""
    p = subprocess.Popen(["wine", CLIENT, winpath(DLL)], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    for line in lines:
        p.stdin.write(encode(line) + b"\n")
    p.stdin.flush()
    return p


def run(lines, timeout=600, env=None):
    """Runs the lines in one clientsim process; returns its output lines. Raises
    wineerror, with wine's own words, when clientsim exits with an error, prints nothing,
    or prints fewer results than the lines hold commands."""
    data = b"".join(encode(l) + b"\n" for l in lines)
    # every command line prints one line of its own; directives' lines begin with ':'
    commands = sum(1 for l in lines if encode(l).strip() and not encode(l).startswith((b":", b"#")))
    for attempt in (1, 2):
        p = subprocess.run(["wine", CLIENT, winpath(DLL)], input=data, capture_output=True,
                           timeout=timeout, env=env)
        out = p.stdout.decode("ascii", "replace").splitlines()
        results = sum(1 for l in out if not l.startswith(":"))
        # A 64-bit clientsim now and then ends with status 1 part-way, wine saying
        # nothing (about one full run of the wine suites in ten; once on a run of
        # directives alone, the code page probe of textregression): not understood yet,
        # so it is said aloud and run once more, and anything else fails at once.
        if attempt == 1 and not os.environ.get("TAVISK_NORETRY") and p.returncode == 1 and not p.stderr.strip():
            sys.stderr.write("winedll: clientsim ended with status 1 after %d of %d results, "
                             "wine saying nothing; running the lines once more\n"
                             % (results, commands))
            continue
        break
    if p.returncode != 0 or not out or results < commands:
        first = encode(lines[0])[:80] if lines else b""
        raise wineerror("wine %s %s, %d lines from %r on: exit status %d, %d lines printed, "
                        "%d results for %d commands\nwine said: %s" % (
                            CLIENT, winpath(DLL), len(lines), first, p.returncode, len(out),
                            results, commands, p.stderr.decode("utf-8", "replace")[-2000:]))
    return out


def unescape(text):
    """The reply bytes from the host program's readable form."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text.startswith("^A", i):
            out.append(1)
            i += 2
        elif text.startswith("\\\\", i):
            out.append(0x5C)
            i += 2
        elif re.match(r"\\x\{[0-9A-F]{2}\}", text[i:i + 6]):
            out.append(int(text[i + 3:i + 5], 16))
            i += 6
        else:
            out.append(ord(text[i]))
            i += 1
    return bytes(out)


class reply:
    """One command's result as clientsim printed it: export, result, flags, data."""

    pattern = re.compile(r"^([^:\s]\S*) = (-?\d+) (\S+) (.*)$")

    def __init__(self, line):
        m = self.pattern.match(line)
        if not m:
            raise ValueError("not a command result: %r" % line)
        self.name = m.group(1)
        self.rc = int(m.group(2))
        self.flags = m.group(3)
        self.data = unescape(m.group(4))

    def fields(self):
        return self.data.split(b"\x01")


def replies(lines):
    return [reply(l) for l in lines if reply.pattern.match(l)]


def answersof(lines, out):
    """Each command line's reply in clientsim's output out, by the line (as sent, str or
    bytes) that asked for it. A line sent twice maps to the reply of its last call."""
    commands = [l for l in lines if not encode(l).startswith((b":", b"#"))]
    return dict(zip(commands, replies(out)))


def answers(lines, **kw):
    """Runs lines in one clientsim process; returns answersof them."""
    return answersof(lines, run(lines, **kw))


def codepageforms(texts, env=None):
    """Each character past ASCII in texts as the ANSI code page of wine under env stores
    it, by clientsim's :tocp (None where it has no form): the system's own tables, which
    differ from Python's codecs in places (the euro sign of 936, the Cyrillic of 950)."""
    chars = sorted({ch for t in texts for ch in t if ch >= "\x80"})
    batches = [chars[i:i + 200] for i in range(0, len(chars), 200)]
    out = run([":tocp " + escape("".join(b)) for b in batches], env=env)
    forms = {}
    for batch, line in zip(batches, [l for l in out if l.startswith(":tocp")]):
        for ch, form in zip(batch, line.split()[1:]):
            forms[ch] = None if form == "-" else unescape(form)
    return forms


@contextlib.contextmanager
def holding(directive, path):
    """A second clientsim process that holds the file at path open as directive (":lock",
    ":lockwrite" or ":lockread") says, for as long as the with block runs."""
    holder = clientprocess([directive + " " + winpath(path)])
    try:
        line = b""
        while not line.startswith(directive.encode()):
            line = holder.stdout.readline()
            if not line:
                raise AssertionError("the holder ended early")
        if line.strip() != directive.encode() + b" ok":
            raise AssertionError("the holder could not open %s: %r" % (path, line))
        yield
    finally:
        holder.stdin.close()
        holder.wait(timeout=120)
        holder.stdout.close()


FIELDS = ["mp3set title Song", "mp3set artist Band", "mp3set year 2001",
          "mp3set comment Fine", "mp3set track 5", "mp3set genre 17"]


def escape(data):
    """Bytes in the form clientsim's lines take them: \\x{NN} for any byte outside
    printable ASCII, and for the backslash."""
    return "".join(chr(b) if 0x20 <= b < 0x7f and b != 0x5C else "\\x{%02X}" % b
                   for b in encode(data))


def threadcall(k, line, want):
    """The clientsim line that adds line, and the reply it must give, to thread k's stream."""
    return ":thread %d %s\t%s" % (k, escape(line), escape(want))


def runfields(lines, fields=FIELDS, start=(), **kw):
    """Runs the directives in start, sets the fields, then runs lines; returns the
    replies to lines."""
    return replies(run(list(start) + list(fields) + list(lines), **kw))[len(fields):]


# Where each text field lies in a block: offset and width, in the block's order (the
# one table of the layout for the Python side; src/tag/taginfo.h is the product's).
LAYOUT = {"title": (3, 30), "artist": (33, 30), "album": (63, 30), "year": (93, 4),
          "comment": (97, 29)}


def tagblock(title=b"", artist=b"", album=b"", year=b"", comment=b"", track=0, genre=0,
             pad=b"\0", marker=b"TAG"):
    """The 128 bytes of an ID3v1.1 block with these fields."""
    texts = {"title": title, "artist": artist, "album": album, "year": year, "comment": comment}
    return marker + b"".join(texts[name][:width].ljust(width, pad)
                             for name, (_, width) in LAYOUT.items()) + bytes([track, genre])


SONGBLOCK = tagblock(b"Song", b"Band", b"", b"2001", b"Fine", 5, 17)


def fieldof(block, name):
    """The text of field name in a 128-byte block, up to its first zero byte."""
    start, width = LAYOUT[name]
    return block[start:start + width].split(b"\0", 1)[0]


def syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def v2frame(major, ident, content, flags=0):
    """A frame of ID3v2.3 or 2.4: ID, size, flags, content."""
    size = syncsafe(len(content)) if major == 4 else len(content).to_bytes(4, "big")
    return ident + size + flags.to_bytes(2, "big") + content


def v2tag(major, body, flags=0, padding=0):
    """An ID3v2 tag: its header, body (frames) and padding."""
    return b"ID3" + bytes([major, 0, flags]) + syncsafe(len(body) + padding) + body + bytes(padding)


def v2size(data):
    """The size of the ID3v2 tag data begins with, its header included; 0 for none."""
    if data[:3] != b"ID3":
        return 0
    return 10 + (data[6] << 21 | data[7] << 14 | data[8] << 7 | data[9])


def v2frames(data):
    """The frames of the ID3v2.3 or 2.4 tag data begins with, each as (ID, whole bytes), in
    order: a model of the format of its own."""
    end, major, at = v2size(data), data[3], 10
    if data[5] & 0x40:
        n = int.from_bytes(data[10:14], "big")
        at += 4 + n if major == 3 else (n >> 24 << 21 | (n >> 16 & 0x7F) << 14 |
                                        (n >> 8 & 0x7F) << 7 | n & 0x7F)
    frames = []
    while at + 10 <= end and data[at] != 0:
        raw = data[at + 4:at + 8]
        size = int.from_bytes(raw, "big") if major == 3 else \
            raw[0] << 21 | raw[1] << 14 | raw[2] << 7 | raw[3]
        frames.append((data[at:at + 4].decode("latin-1"), data[at:at + 10 + size]))
        at += 10 + size
    return frames


def genrenames(codes=range(192)):
    """The genre names of codes, as the DLL replies them."""
    got = replies(run(["mp3set genre %d" % code for code in codes]))
    return [r.data.decode("ascii") for r in got]


def makemp3(path, seconds=1.0):
    """A real MP3 of a 440 Hz square wave, encoded by lame, with no ID3 tag."""
    wav = path + ".wav"
    rate = 44100
    with wave.open(wav, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        n = int(rate * seconds)
        w.writeframes(b"".join(struct.pack("<h", int(8000 * ((i * 440 * 2 // rate) % 2 * 2 - 1)))
                               for i in range(n)))
    subprocess.run(["lame", "--quiet", "-b", "128", wav, path], check=True)
    os.remove(wav)
    with open(path, "rb") as f:
        data = f.read()
    assert data[-128:-125] != b"TAG", "lame wrote a tag of its own"
    return data


class scratchcase(unittest.TestCase):
    """A scratch folder for each test, and its files."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tavisk-%s-" % type(self).__name__)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()
