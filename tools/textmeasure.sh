#!/usr/bin/env bash
# textmeasure.sh - builds tavisk.dll and the native core, then measures how text reads
# back in each code page on Debian's word lists (tools/textmeasure.py; TEXT.md has the tables)
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh text
. tools/buildpresets.sh
buildpresets mingw native
PYTHONPATH=client /usr/bin/python3 tools/textmeasure.py build/mingw/tavisk.dll \
  build/mingw/clientsim.exe build/native/corecli
