#!/usr/bin/env bash
# bench.sh - builds the benchmarks and both DLLs, then measures everything side by side
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh bench
. tools/buildpresets.sh
buildpresets bench mingw mingw64
PYTHONPATH=client /usr/bin/python3 bench/run.py build/bench/bench/taviskbench build/mingw/tavisk.dll build/mingw/winebench.exe \
  build/mingw64/tavisk64.dll build/mingw64/winebench.exe
PYTHONPATH=client /usr/bin/python3 bench/tagsbench.py build/bench/bench/taviskbench build/mingw/tavisk.dll \
  build/mingw/winebench.exe build/mingw64/tavisk64.dll build/mingw64/winebench.exe
PYTHONPATH=client:bench /usr/bin/python3 bench/formatsbench.py build/bench/bench/taviskbench
/usr/bin/python3 bench/audiobench.py build/bench/bench/audiobench
PYTHONPATH=client /usr/bin/python3 bench/anewbench.py build/mingw/tavisk.dll build/mingw/winebench.exe \
  build/mingw64/tavisk64.dll build/mingw64/winebench.exe
PYTHONPATH=client /usr/bin/python3 bench/savebench.py build/bench/bench/taviskbench build/mingw/tavisk.dll \
  build/mingw/winebench.exe build/mingw64/tavisk64.dll build/mingw64/winebench.exe
