#!/usr/bin/env bash
# release.sh - builds tavisk.dll optimised and stripped and packs the release archive:
# the DLL, the sample script, the user's guide, the genre list, LICENSE and CHANGELOG
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" >/dev/null
python3 tools/userguide.py README.md build/mingw/userguide
rm -f build/mingw/tavisk-*.zip
(cd build/mingw && cpack -G ZIP >/dev/null)
zip=$(ls build/mingw/tavisk-*.zip)
echo "$zip: $(stat -c %s "$zip") bytes; tavisk.dll $(stat -c %s build/mingw/tavisk.dll) bytes"
python3 - "$zip" <<'PY'
import sys, zipfile
names = sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist())
print("\n".join(names))
want = ["CHANGELOG.md", "GENRES.txt", "LICENSE", "README.md", "tavisk.dll", "tavisk.mrc"]
if names != want:
    sys.exit("the archive holds %s, not %s" % (names, want))
PY
