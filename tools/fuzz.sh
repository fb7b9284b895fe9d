#!/usr/bin/env bash
# fuzz.sh - builds the libFuzzer targets and runs each for a bounded time
#   bash tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# the corpus copies and scratch files go with the run; what a fault leaves
# behind (the input that caused it, the log) stays under build/fuzz/findings
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
findings=build/fuzz/findings
mkdir -p "$findings"
for target in setfuzz:10240 readfuzz:4096 tagsfuzz:140000 rewritefuzz:8192 infofuzz:65536 \
              picfuzz:70000 snifffuzz:16384 apefuzz:8192 flacfuzz:16384 oggfuzz:16384 \
              mp4fuzz:16384 asffuzz:16384 rifffuzz:16384; do
  name=${target%%:*}
  maxlen=${target##*:}
  corpus="$work/$name"
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"${name%fuzz}"/* "$corpus"/
  echo "== $name for ${seconds}s"
  status=0
  build/fuzz/tests/fuzz/"$name" -max_total_time="$seconds" -max_len="$maxlen" \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$corpus" >"$work/$name.log" 2>&1 || status=$?
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$name.log" || true
  if [ "$status" -ne 0 ]; then
    cp "$work/$name.log" "$findings/$name.log"
    tail -n 40 "$findings/$name.log"
    echo "$name found a fault; its input and log are kept:"
    ls -1 "$findings"/"$name"-* "$findings/$name.log"
    echo "reproduce with: build/fuzz/tests/fuzz/$name FILE"
    exit 1
  fi
done
