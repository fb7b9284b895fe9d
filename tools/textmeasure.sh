#!/usr/bin/env bash
# textmeasure.sh - builds tavisk.dll and the native core, then measures how text reads
# back in six code pages on Debian's word lists (tools/textmeasure.py; TEXT.md has the table)
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh text
for preset in mingw native; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
done
PYTHONPATH=tools /usr/bin/python3 tools/textmeasure.py build/mingw/tavisk.dll \
  build/mingw/clientsim.exe build/native/corecli
