"""audiokit.py - MP3 files as encoders and taggers make them, and what others read of them.

The set of files the length tests and the measurement share, made at test time with lame
and ffmpeg (and tagged with mutagen), each with what ffmpeg decodes of it: the samples it
plays, the truth a length is held to. Beside them the peers' readings: ffprobe, mutagen and
TagLib (through taglibpeer). A walk over the frames of its own, written here for the
bitrate's truth: the audio's bytes over its frames.
"""
import os
import struct
import subprocess

import mutagen.apev2
import mutagen.id3
import mutagen.mp3

SECONDS = 30


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wav(folder, seconds=SECONDS, rate=44100, channels=2):
    """A WAV file of noise and tone that an encoder gives varied frames for."""
    path = os.path.join(folder, "in-%d-%d-%d.wav" % (seconds, rate, channels))
    if not os.path.exists(path):
        # a tone that swells, and noise: VBR frames of many sizes
        graph = ("sine=frequency=440:duration=%d,volume='0.2+0.8*sin(t)':eval=frame[a];"
                 "anoisesrc=d=%d:a=0.3:c=pink[b];[a][b]amix=inputs=2" % (seconds, seconds))
        run(["ffmpeg", "-v", "error", "-y", "-filter_complex", graph, "-ac", str(channels),
             "-ar", str(rate), path])
    return path


def lame(folder, name, options, seconds=SECONDS, rate=44100, channels=2):
    path = os.path.join(folder, name + ".mp3")
    run(["lame", "--quiet"] + options + [wav(folder, seconds, rate, channels), path])
    return path


def frames(data, start=0, end=None):
    """Walks the MPEG frames of data from start (no junk skipped): [(offset, header, length,
    samples, rate)]. The test's own, independent of tavisk's."""
    end = len(data) if end is None else end
    rates = {3: (44100, 48000, 32000), 2: (22050, 24000, 16000), 0: (11025, 12000, 8000)}
    l3v1 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]
    l3v2 = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]
    l2v1 = [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384]
    out = []
    p = start
    while p + 4 <= end:
        h = data[p:p + 4]
        if h[0] != 0xFF or h[1] & 0xE0 != 0xE0:
            break
        version, layer = h[1] >> 3 & 3, h[1] >> 1 & 3
        rate = rates[version][h[2] >> 2 & 3]
        pad = h[2] >> 1 & 1
        if layer == 1:
            kbps = (l3v1 if version == 3 else l3v2)[h[2] >> 4]
            n = (144 if version == 3 else 72) * kbps * 1000 // rate + pad
            samples = 1152 if version == 3 else 576
        else:
            kbps = l2v1[h[2] >> 4]
            n = 144 * kbps * 1000 // rate + pad
            samples = 1152
        out.append((p, h, n, samples, rate))
        p += n
    return out


def v2end(data):
    """Where the ID3v2 tag at the start of data ends (0 without one)."""
    if data[:3] != b"ID3":
        return 0
    s = data[6:10]
    return 10 + (s[0] << 21 | s[1] << 14 | s[2] << 7 | s[3])


def decoded(path):
    """(samples, rate) that ffmpeg decodes and plays of path, its gapless trims applied."""
    out = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-"],
                         check=True, capture_output=True).stdout
    return len(out) // 2, ffprobe(path)["rate"]


def ffprobe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          "stream=sample_rate,bit_rate:format=duration,bit_rate", "-of",
                          "default=nw=1", path], check=True, capture_output=True,
                         text=True).stdout
    got = dict(line.split("=", 1) for line in out.split())
    def number(key):
        try:
            return float(got.get(key, ""))
        except ValueError:
            return None
    return {"rate": int(got["sample_rate"]), "ms": (number("duration") or 0) * 1000,
            "kbps": (number("bit_rate") or 0) / 1000}


def mutagenreads(path):
    try:
        info = mutagen.mp3.MP3(path).info
    except Exception:
        return None
    return {"ms": info.length * 1000, "kbps": info.bitrate / 1000}


def taglibreads(program, path):
    out = subprocess.run([program, "audio", path], capture_output=True, text=True).stdout
    got = dict(line.split("=", 1) for line in out.split() if "=" in line)
    if "ms" not in got:
        return None
    return {"ms": float(got["ms"]), "kbps": float(got["kbps"])}


def setxingframes(path, factor):
    """Multiplies the frame count of path's Xing header by factor, as a wrong writer did."""
    data = bytearray(open(path, "rb").read())
    at = data.find(b"Xing")
    count = struct.unpack(">I", data[at + 8:at + 12])[0]
    data[at + 8:at + 12] = struct.pack(">I", int(count * factor))
    open(path, "wb").write(bytes(data))


def vbri(folder, source):
    """A VBRI header as Fraunhofer's encoder writes it, in a first frame of its own before
    the frames of a file without a header."""
    data = open(source, "rb").read()
    walked = frames(data)
    first = walked[0]
    frame = bytearray(data[first[0]:first[0] + first[2]])
    frame[4:] = bytes(len(frame) - 4)
    body = b"VBRI" + struct.pack(">HHH", 1, 576, 75) + struct.pack(
        ">II", len(data) + len(frame), len(walked))
    frame[36:36 + len(body)] = body
    path = os.path.join(folder, "vbri.mp3")
    open(path, "wb").write(bytes(frame) + data)
    return path


def picture(size):
    """A JPEG's first bytes, then size bytes in all."""
    head = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00"
    return head + bytes((i * 7 + 3) & 0xFF for i in range(size - len(head)))


def fileset(folder):
    """[(name, path, what the file is)]: the forms the length must be right on."""
    s = []

    def add(name, path, kind):
        s.append((name, path, kind))

    add("cbr128", lame(folder, "cbr128", ["-b", "128"]), "lame")
    add("cbr320", lame(folder, "cbr320", ["-b", "320"]), "lame")
    add("vbrv2", lame(folder, "vbrv2", ["-V", "2"]), "lame")
    add("vbrv6", lame(folder, "vbrv6", ["-V", "6"]), "lame")
    add("abr160", lame(folder, "abr160", ["--abr", "160"]), "lame")
    add("mono", lame(folder, "mono", ["-m", "m", "-b", "96"], channels=1), "lame")
    add("dual", lame(folder, "dual", ["-m", "d", "-b", "192"]), "lame")
    add("mpeg2", lame(folder, "mpeg2", ["-b", "64"], rate=22050), "lame")
    add("mpeg25", lame(folder, "mpeg25", ["-b", "32"], rate=11025), "lame")
    add("mpeg2vbr", lame(folder, "mpeg2vbr", ["-V", "4"], rate=24000), "lame")
    add("vbrnoheader", lame(folder, "vbrnoheader", ["-V", "2", "-t"]), "noheader")
    add("vbrnoheader300", lame(folder, "vbrnoheader300", ["-V", "2", "-t"], seconds=300),
        "noheader")
    add("cbrnoheader", lame(folder, "cbrnoheader", ["-b", "128", "-t"]), "other")
    ffcbr = os.path.join(folder, "ffmpegcbr.mp3")
    run(["ffmpeg", "-v", "error", "-y", "-i", wav(folder), "-c:a", "libmp3lame", "-b:a", "192k",
         ffcbr])
    add("ffmpegcbr", ffcbr, "lame")
    ffvbr = os.path.join(folder, "ffmpegvbr.mp3")
    run(["ffmpeg", "-v", "error", "-y", "-i", wav(folder), "-c:a", "libmp3lame", "-q:a", "3",
         ffvbr])
    add("ffmpegvbr", ffvbr, "lame")
    mp2 = os.path.join(folder, "layer2.mp2")
    run(["ffmpeg", "-v", "error", "-y", "-i", wav(folder), "-c:a", "mp2", "-b:a", "192k", mp2])
    layer2 = os.path.join(folder, "layer2.mp3")
    os.replace(mp2, layer2)
    add("layer2", layer2, "other")
    # a last frame cut short, with a header and without
    for name in ("cbr128", "vbrnoheader"):
        data = open(dict((n, p) for n, p, _ in s)[name], "rb").read()
        cut = os.path.join(folder, name + "-cut.mp3")
        open(cut, "wb").write(data[:-100])
        add(name + "-cut", cut, "other")
    # junk between the tag and the first frame, as a broken tagger left it
    data = open(dict((n, p) for n, p, _ in s)["vbrv2"], "rb").read()
    junk = os.path.join(folder, "junk.mp3")
    frame = b"TIT2" + struct.pack(">I", 11) + b"\x00\x00" + b"\x00junk title"
    tag = b"ID3\x03\x00\x00" + bytes([0, 0, 0, len(frame)]) + frame
    noise = bytes((i * 37 + 11) & 0xFF for i in range(3000)).replace(b"\xff", b"\xfe")
    open(junk, "wb").write(tag + noise + data)
    add("junk", junk, "lame")
    # the frame count of the Xing header doubled, and halved
    for factor, name in ((2, "xingdoubled"), (0.5, "xinghalved")):
        wrong = lame(folder, name, ["-V", "2"])
        setxingframes(wrong, factor)
        add(name, wrong, "other")
    # a big picture in the tag, and APEv2 and ID3v1 at the end
    pictured = lame(folder, "picture", ["-V", "2"])
    tags = mutagen.id3.ID3()
    tags.add(mutagen.id3.TIT2(encoding=3, text="with a cover"))
    tags.add(mutagen.id3.APIC(encoding=3, mime="image/jpeg", type=3, desc="",
                              data=picture(600 * 1024)))
    tags.save(pictured)
    add("picture", pictured, "lame")
    aped = lame(folder, "apev2", ["-b", "128"])
    ape = mutagen.apev2.APEv2()
    ape["Title"] = "an APE title"
    ape.save(aped)
    with open(aped, "ab") as f:
        f.write(b"TAG" + bytes(125))
    add("apev2", aped, "lame")
    add("vbri", vbri(folder, dict((n, p) for n, p, _ in s)["vbrnoheader"]), "vbri")
    return s


def audiorate(path):
    """The audio's own average bitrate in kbps: its frames' bytes, tags and a header
    frame left out, over the frames' samples."""
    data = open(path, "rb").read()
    start = v2end(data)
    walked = frames(data, data.find(b"\xff", start) if start else 0)
    if walked and any(m in data[walked[0][0]:walked[0][0] + 200]
                      for m in (b"Xing", b"Info", b"VBRI")):
        walked = walked[1:]
    end = walked[-1][0] + walked[-1][2] if walked else 0
    size = min(end, len(data)) - walked[0][0]
    samples = sum(w[3] for w in walked)
    return size * 8 * walked[0][4] / samples / 1000
