"""roomstest.py - the rooms of src/ include only the rooms below them.

platform is the floor; the text rules and the ID3v1 block stand on it alone; the ID3v2
tag on the platform and the ID3v1 block (a save writes both); the commands on all of
them; the host, the DLL's binding, on the commands and the platform.
An include from a room to one at its own height or above fails, and so a circle can never
form.
"""
import os
import re
import sys
import unittest

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")

# each room and the rooms it may include
BELOW = {
    "platform": set(),
    "text": {"platform"},
    "tag": {"platform"},
    "id3v2": {"platform", "tag"},
    "commands": {"platform", "text", "tag", "id3v2"},
    "host": {"platform", "commands"},
}
INCLUDE = re.compile(r'^#include "(?:\.\./)?([a-z0-9]+)/[^"]+"', re.M)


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

    def test_thecheckseesanincludeupwards(self):
        # the pattern that the test above relies on, on the forms the tree uses
        self.assertEqual(["commands"], INCLUDE.findall('#include "../commands/setcmd.h"\n'))
        self.assertEqual(["platform"], INCLUDE.findall('#include "platform/threadslot.h"\n'))
        self.assertEqual([], INCLUDE.findall('#include "writer.h"\n'))


if __name__ == "__main__":
    unittest.main()
