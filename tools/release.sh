#!/usr/bin/env bash
# release.sh - builds tavisk.dll and tavisk64.dll optimised and stripped and packs the
# release archive: both DLLs, the sample script, the user's guide (as Markdown and as a
# page), the genre list, LICENSE and CHANGELOG
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
. tools/buildpresets.sh
buildpresets mingw64 mingw
/usr/bin/python3 tools/userguide.py README.md build/mingw/userguide scripts/tavisk.mrc LICENSE CHANGELOG.md
rm -f build/mingw/tavisk-*.zip
(cd build/mingw && cpack -G ZIP >/dev/null)
zip=$(ls build/mingw/tavisk-*.zip)
echo "$zip: $(stat -c %s "$zip") bytes; tavisk.dll $(stat -c %s build/mingw/tavisk.dll) bytes;" \
  "tavisk64.dll $(stat -c %s build/mingw64/tavisk64.dll) bytes"
/usr/bin/python3 - "$zip" <<'PY'
import sys, zipfile
names = sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist())
print("\n".join(names))
want = ["CHANGELOG.md", "GENRES.txt", "LICENSE", "README.html", "README.md", "tavisk.dll",
        "tavisk.mrc", "tavisk64.dll"]
if names != want:
    sys.exit("the archive holds %s, not %s" % (names, want))
z = zipfile.ZipFile(sys.argv[1])
for n in z.namelist():
    if not n.endswith(".dll"):
        data = z.read(n)
        if data.count(b"\n") != data.count(b"\r\n"):
            sys.exit("%s has line ends without a carriage return" % n)
PY
