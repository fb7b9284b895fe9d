"""formatkit.py - files of every format a player plays, made at test time: a second of tone
encoded by ffmpeg (FLAC, Ogg Vorbis, Opus, AAC and ALAC in MP4, WMA, WAV, AIFF, and MP3 by
lame) and tagged by mutagen with every field: text in several scripts, two artists, a
300 KB cover, a comment of 600 characters, the track "3/12", the disc "1/2", the date
"2004-05-12"; an MP3 with an APEv2 tag alone, one with ID3v2, APEv2 and ID3v1, one with
APEv2 and ID3v1 only. fileset(folder) makes them and returns (name, path) pairs.
"""
import base64
import os
import subprocess

import mutagen
from mutagen import apev2, asf, flac, id3, mp4, oggopus, oggvorbis

TITLE = "Blue in Green \u2014 \u9752\u3044\u7dd1 \u0413\u043e\u043b\u0443\u0431\u043e\u0439"
ARTISTS = ["Miles Davis", "Bill Evans"]
ALBUM = "Kind of Blue"
DATE = "2004-05-12"
GENRE = "Jazz"
COMMENT = ("A long comment, " * 40)[:600]
ALBUMARTIST = "Various \u00c4rtists"
COVER = b"\xff\xd8\xff\xe0" + bytes(range(256)) * 1200  # a JPEG's mark, then 300 KB


DURATION = "1"


def tone(path, codec, extra=()):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=" + DURATION, "-map_metadata", "-1", "-fflags", "+bitexact",
                    "-c:a", codec] + list(extra) + [path], check=True)


def vorbiscomment(f):
    f["title"] = TITLE
    f["artist"] = ARTISTS
    f["album"] = ALBUM
    f["date"] = DATE
    f["tracknumber"] = "3/12"
    f["genre"] = GENRE
    f["comment"] = COMMENT
    f["albumartist"] = ALBUMARTIST
    f["discnumber"] = "1/2"


def flacpicture():
    p = flac.Picture()
    p.type = 3
    p.mime = "image/jpeg"
    p.data = COVER
    return p


def makeflac(path):
    tone(path, "flac")
    f = flac.FLAC(path)
    vorbiscomment(f)
    f.add_picture(flacpicture())
    f.save()
    # the picture before the comment, so that a reader must pass it over
    f = flac.FLAC(path)
    blocks = f.metadata_blocks
    pictures = [b for b in blocks if isinstance(b, flac.Picture)]
    rest = [b for b in blocks if not isinstance(b, flac.Picture)]
    f.metadata_blocks = rest[:1] + pictures + rest[1:]
    f.save()


def makeogg(path, codec, kind):
    tone(path, codec)
    f = kind(path)
    vorbiscomment(f)
    # a cover in the comment, as base64 across many pages
    f["metadata_block_picture"] = [base64.b64encode(flacpicture().write()).decode("ascii")]
    f.save()


def makemp4(path, codec):
    tone(path, codec)
    f = mp4.MP4(path)
    f["covr"] = [mp4.MP4Cover(COVER, imageformat=mp4.MP4Cover.FORMAT_JPEG)]
    f["\xa9nam"] = TITLE
    f["\xa9ART"] = ARTISTS
    f["\xa9alb"] = ALBUM
    f["\xa9day"] = DATE
    f["trkn"] = [(3, 12)]
    f["\xa9gen"] = GENRE
    f["\xa9cmt"] = COMMENT
    f["aART"] = ALBUMARTIST
    f["disk"] = [(1, 2)]
    f.save()


def makeasf(path):
    tone(path, "wmav2")
    f = asf.ASF(path)
    f["Title"] = TITLE
    f["Author"] = ARTISTS[0]
    f["WM/AlbumTitle"] = ALBUM
    f["WM/Year"] = DATE[:4]
    f["WM/TrackNumber"] = asf.ASFDWordAttribute(3)
    f["WM/Genre"] = GENRE
    f["Description"] = COMMENT
    f["WM/AlbumArtist"] = ALBUMARTIST
    f["WM/PartOfSet"] = "1/2"
    f.save()


def id3frames(tags):
    tags.add(id3.TIT2(encoding=3, text=TITLE))
    tags.add(id3.TPE1(encoding=3, text=ARTISTS))
    tags.add(id3.TALB(encoding=3, text=ALBUM))
    tags.add(id3.TDRC(encoding=3, text=DATE))
    tags.add(id3.TRCK(encoding=3, text="3/12"))
    tags.add(id3.TCON(encoding=3, text=GENRE))
    tags.add(id3.COMM(encoding=3, lang="eng", desc="", text=COMMENT))
    tags.add(id3.TPE2(encoding=3, text=ALBUMARTIST))
    tags.add(id3.TPOS(encoding=3, text="1/2"))
    tags.add(id3.APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=COVER))


def makechunked(path, codec, kind):
    tone(path, codec)
    f = kind(path)
    f.add_tags()
    id3frames(f.tags)
    f.save()


def ape(path, title):
    t = apev2.APEv2()
    t["Title"] = title
    t["Artist"] = "\x00".join(ARTISTS)
    t["Album"] = ALBUM
    t["Year"] = DATE[:4]
    t["Track"] = "3/12"
    t["Genre"] = GENRE
    t["Comment"] = COMMENT
    t["Album Artist"] = ALBUMARTIST
    t["Disc"] = "1/2"
    t["Cover Art (Front)"] = apev2.APEValue(b"front.jpg\x00" + COVER[:20000], apev2.BINARY)
    t.save(path)


def block(title):
    """An ID3v1 block of title alone, the rest empty, genre Blues."""
    field = title.encode("latin-1")[:30].ljust(30, b"\0")
    return b"TAG" + field + b"\0" * 30 * 2 + b"\0" * 4 + b"\0" * 30 + b"\0"


def makemp3(folder):
    base = os.path.join(folder, "tone.mp3")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=440:duration=" + DURATION, "-map_metadata", "-1", "-fflags", "+bitexact",
                    "-write_xing", "0", "-id3v2_version", "0", "-c:a", "libmp3lame", base],
                   check=True)
    with open(base, "rb") as f:
        audio = f.read()
    made = []
    # the APEv2 tag alone
    p = os.path.join(folder, "apeonly.mp3")
    with open(p, "wb") as f:
        f.write(audio)
    ape(p, TITLE)
    made.append(("apeonly", p))
    # APEv2 then ID3v1, whose title is the APE title's 30-byte cut
    p = os.path.join(folder, "apeblock.mp3")
    with open(p, "wb") as f:
        f.write(audio)
    ape(p, "An APE title longer than an ID3v1 field holds")
    with open(p, "ab") as f:
        f.write(block("An APE title longer than an ID3v1 field holds"))
    made.append(("apeblock", p))
    # ID3v2, APEv2, ID3v1: each field from the first that holds it
    p = os.path.join(folder, "all.mp3")
    with open(p, "wb") as f:
        f.write(audio)
    t = id3.ID3()
    t.add(id3.TIT2(encoding=3, text="The ID3v2 title"))
    t.save(p, v1=0, v2_version=3)
    ape(p, "The APE title")
    with open(p, "ab") as f:
        f.write(block("The block title"))
    made.append(("all", p))
    return made


def fileset(folder):
    """Makes every file in folder; returns (name, path) pairs."""
    made = []
    for name, maker in (("flac", makeflac),
                        ("vorbis", lambda p: makeogg(p, "libvorbis", oggvorbis.OggVorbis)),
                        ("opus", lambda p: makeogg(p, "libopus", oggopus.OggOpus)),
                        ("aac", lambda p: makemp4(p, "aac")),
                        ("alac", lambda p: makemp4(p, "alac")),
                        ("wma", makeasf),
                        ("wav", lambda p: makechunked(p, "pcm_s16le", mutagen.wave.WAVE)),
                        ("aiff", lambda p: makechunked(p, "pcm_s16be", mutagen.aiff.AIFF))):
        ext = {"vorbis": "ogg", "opus": "opus", "aac": "m4a", "alac": "m4a", "wma": "wma",
               "wav": "wav", "aiff": "aiff", "flac": "flac"}[name]
        path = os.path.join(folder, "%s.%s" % (name, ext))
        maker(path)
        made.append((name, path))
    return made + makemp3(folder)


def seedset(folder):
    """Small files of every kind, for the fuzz corpora."""
    global DURATION, COVER, COMMENT
    saved = DURATION, COVER, COMMENT
    DURATION, COVER, COMMENT = "0.05", COVER[:1024], COMMENT[:40]
    try:
        return fileset(folder)
    finally:
        DURATION, COVER, COMMENT = saved
