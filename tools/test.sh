#!/usr/bin/env bash
# test.sh - builds every configuration and runs every test
set -euo pipefail
cd "$(dirname "$0")/.."

# the word lists too, for the check of the text rules
bash tools/setup.sh text
jobs=$(nproc)

echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

for preset in native sanitize optimised tsan mingw mingw64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== fuzz"
bash tools/fuzz.sh "${TAVISK_FUZZ_SECONDS:-60}"

echo "== release"
bash tools/release.sh
