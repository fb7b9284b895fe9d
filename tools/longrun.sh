#!/usr/bin/env bash
# longrun.sh - builds both DLLs and calls each 200,000 times under wine, every kind of
# reply mixed, to show that handles and memory stay where they were after the first calls
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
. tools/buildpresets.sh
buildpresets mingw mingw64
PYTHONPATH=client /usr/bin/python3 bench/longrun.py build/mingw/tavisk.dll build/mingw/clientsim.exe \
  build/mingw64/tavisk64.dll build/mingw64/clientsim.exe
