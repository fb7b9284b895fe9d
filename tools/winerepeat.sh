#!/usr/bin/env bash
# winerepeat.sh - runs the wine suites of both DLLs N times in a row, as the test command
# runs them (every suite making its wine prefix anew), and counts the runs that failed
#   bash tools/winerepeat.sh [N]     N is 20 when not given; logs in build/winerepeat/
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20}
bash tools/setup.sh
. tools/buildpresets.sh
buildpresets mingw mingw64
mkdir -p build/winerepeat
failed=0
for i in $(seq 1 "$runs"); do
  result=passed
  for preset in mingw mingw64; do
    log=build/winerepeat/run$i-$preset.log
    if ! ctest --preset "$preset" -j "$(nproc)" >"$log" 2>&1; then
      result="failed ($log)"
    fi
  done
  [ "$result" = passed ] || failed=$((failed + 1))
  echo "run $i: $result"
done
echo "$runs runs, $failed failed"
[ "$failed" -eq 0 ]
