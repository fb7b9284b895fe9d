"""winehost.py - drives tavisk.dll through the project's host program under wine.

Shared by the DLL tests and the peer tests: a wine prefix of our own, MP3
files made with lame, and the host program's output turned back into bytes.
"""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import wave

DLL = os.environ.get("TAVISK_DLL", "")
HOST = os.environ.get("TAVISK_HOST", "")

_prefix = None


def start():
    """Creates the wine prefix; call once before run()."""
    global _prefix
    _prefix = tempfile.mkdtemp(prefix="tavisk-wine-")
    os.environ["WINEPREFIX"] = _prefix
    os.environ["WINEDEBUG"] = "-all"
    # no .NET or HTML engine: the prefix needs neither, and their installers would ask
    os.environ["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    os.environ.setdefault("LANG", "C.UTF-8")
    subprocess.run(["wine", "cmd", "/c", "exit"], capture_output=True, timeout=300)


def stop():
    if _prefix:
        subprocess.run(["wineserver", "-k"], capture_output=True)
        shutil.rmtree(_prefix, ignore_errors=True)


def winpath(path):
    """The Windows form of a Linux path, through wine's drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def encode(line):
    """A host line as bytes: str lines are UTF-8, bytes pass through."""
    return line if isinstance(line, bytes) else line.encode("utf-8")


def hostprocess(lines=()):
    """Starts the host program with the DLL loaded; more lines go to its stdin."""
    p = subprocess.Popen(["wine", HOST, winpath(DLL)], stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for line in lines:
        p.stdin.write(encode(line) + b"\n")
    p.stdin.flush()
    return p


def run(lines, timeout=600):
    """Runs the lines in one host process; returns its output lines."""
    data = b"".join(encode(l) + b"\n" for l in lines)
    out = subprocess.run(["wine", HOST, winpath(DLL)], input=data, capture_output=True,
                         timeout=timeout).stdout
    return out.decode("ascii", "replace").splitlines()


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
    """One command's result as the host program printed it."""

    pattern = re.compile(r"^(\S+) = (-?\d+) ?(.*?)((?: \[[^\]]*\])*)$")

    def __init__(self, line):
        m = self.pattern.match(line)
        if not m:
            raise ValueError("not a command result: %r" % line)
        self.name = m.group(1)
        self.rc = int(m.group(2))
        self.data = unescape(m.group(3))
        self.flags = m.group(4).strip()

    def fields(self):
        return self.data.split(b"\x01")


def replies(lines):
    return [reply(l) for l in lines if reply.pattern.match(l) and not l.startswith(":")]


def makemp3(path, seconds=1.0):
    """A real MP3 of a sine tone, encoded by lame, with no ID3 tag."""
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
