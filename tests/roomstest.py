"""roomstest.py - the rooms of src/ include only the rooms below them.

platform is the floor; the text rules, the ID3v1 block, the APEv2 footer and the MPEG
audio stand on it alone; the ID3v2 tag on the platform and the ID3v1 block (a save writes
both); a file's layout on the formats whose places it finds; the commands on all of them; the host, the DLL's binding, on the commands and the platform.
An include from a room to one at its own height or above fails, and so no circle can form
between rooms. Inside the commands room, the files that stand on the pending tag and on
the fields as shown do not stand on each other: savecmd never includes setcmd, and
neither setcmd nor savecmd includes tagscmd.
"""
import os
import re
import unittest

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")

# each room and the rooms it may include
BELOW = {
    "platform": set(),
    "fields": set(),
    "text": {"platform"},
    "tag": {"platform", "fields"},
    "ape": {"platform", "fields"},
    "mpeg": {"platform"},
    "vorbis": {"platform", "fields"},
    "flac": {"platform", "fields", "vorbis"},
    "ogg": {"platform", "fields", "vorbis"},
    "mp4": {"platform", "fields", "tag"},
    "asf": {"platform", "fields", "text"},
    "riff": {"platform", "fields"},
    "id3v2": {"platform", "fields", "text", "tag"},
    "files": {"platform", "fields", "tag", "ape", "mpeg", "id3v2", "vorbis", "flac", "ogg", "mp4",
              "asf", "riff"},
    "commands": {"platform", "fields", "text", "tag", "id3v2", "mpeg", "files"},
    "host": {"platform", "commands"},
}
INCLUDE = re.compile(r'^#include "(?:\.\./)?([a-z0-9]+)/[^"]+"', re.M)

# files of one room and the files of that room they never include
NEVER = {
    ("commands", "savecmd"): {"setcmd", "tagscmd"},
    ("commands", "setcmd"): {"tagscmd"},
}
SAMEROOM = re.compile(r'^#include "([a-z0-9]+)\.h"', re.M)


def broken(room, stem, texts):
    """The files of room that stem's texts include against NEVER, as "stem includes x"."""
    found = []
    for text in texts:
        found += ["%s includes %s" % (stem, other) for other in SAMEROOM.findall(text)
                  if other in NEVER.get((room, stem), set())]
    return found


def texts(room, stem):
    """The header and the source of a file of room."""
    out = []
    for ext in (".h", ".cpp"):
        path = os.path.join(SRC, room, stem + ext)
        if os.path.isfile(path):
            with open(path, encoding="utf-8") as f:
                out.append(f.read())
    return out


def includes(room):
    """The rooms that the files of room include, each with the file that does."""
    found = []
    for name in sorted(os.listdir(os.path.join(SRC, room))):
        path = os.path.join(SRC, room, name)
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                found += [(m.group(1), name) for m in INCLUDE.finditer(f.read())]
    return found


class roomstest(unittest.TestCase):
    def test_everyroomisknown(self):
        rooms = {d for d in os.listdir(SRC) if os.path.isdir(os.path.join(SRC, d))}
        self.assertEqual(set(BELOW), rooms)

    def test_includesgodownonly(self):
        for room, allowed in BELOW.items():
            for other, name in includes(room):
                with self.subTest(room=room, file=name):
                    self.assertIn(other, allowed, "%s/%s includes %s/" % (room, name, other))

    def test_filerules(self):
        for (room, stem) in NEVER:
            with self.subTest(file=stem):
                self.assertTrue(texts(room, stem), stem)
                self.assertEqual([], broken(room, stem, texts(room, stem)))

    def test_thefilerulesseeeachinclude(self):
        # each rule, broken on purpose, fails the check
        for (room, stem), others in NEVER.items():
            for other in others:
                with self.subTest(file=stem, includes=other):
                    mutated = [t.replace('#include "failure.h"\n',
                                         '#include "failure.h"\n#include "%s.h"\n' % other)
                               for t in texts(room, stem)]
                    self.assertIn("%s includes %s" % (stem, other), broken(room, stem, mutated))

    def test_thecheckseesanincludeupwards(self):
        # the pattern that the test above relies on, on the forms the tree uses
        self.assertEqual(["commands"], INCLUDE.findall('#include "../commands/setcmd.h"\n'))
        self.assertEqual(["platform"], INCLUDE.findall('#include "platform/threadslot.h"\n'))
        self.assertEqual([], INCLUDE.findall('#include "writer.h"\n'))


if __name__ == "__main__":
    unittest.main()
