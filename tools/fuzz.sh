#!/usr/bin/env bash
# fuzz.sh - builds the libFuzzer targets and runs each for a bounded time
#   bash tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
for target in setfuzz:10240 readfuzz:4096; do
  name=${target%%:*}
  maxlen=${target##*:}
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"${name%fuzz}"/* "$corpus"/
  echo "== $name for ${seconds}s"
  status=0
  build/fuzz/tests/fuzz/"$name" -max_total_time="$seconds" -max_len="$maxlen" \
    -print_final_stats=1 -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$name.log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$work/$name.log"
    echo "$name found a fault"
    exit 1
  fi
done
