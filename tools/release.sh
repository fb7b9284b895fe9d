#!/usr/bin/env bash
# release.sh - builds tavisk.dll optimised and stripped and packs the release archive
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j "$(nproc)" >/dev/null
(cd build/mingw && cpack -G ZIP >/dev/null)
zip=$(ls build/mingw/tavisk-*.zip)
echo "$zip: $(stat -c %s "$zip") bytes; tavisk.dll $(stat -c %s build/mingw/tavisk.dll) bytes"
unzip -l "$zip" 2>/dev/null || python3 -m zipfile -l "$zip"
