#!/usr/bin/env bash
# killtest.sh - saves killed at random moments, natively and under wine for both DLLs, with
# the counts of each form: no file lost from its name, none torn, no new file left
#   bash tools/killtest.sh [KILLS]     KILLS per form, 200 when not given
set -euo pipefail
cd "$(dirname "$0")/.."

kills=${1:-200}
bash tools/setup.sh
. tools/buildpresets.sh
buildpresets native mingw mingw64
status=0
TAVISK_CORECLI=build/native/corecli /usr/bin/python3 tests/killtest.py native "$kills" || status=1
for dll in build/mingw/tavisk.dll build/mingw64/tavisk64.dll; do
  TAVISK_DLL=$PWD/$dll TAVISK_CLIENT=$PWD/$(dirname "$dll")/clientsim.exe \
    /usr/bin/python3 tests/killtest.py wine "$kills" || status=1
done
exit $status
