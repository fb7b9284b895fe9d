#!/usr/bin/env bash
# setup.sh - installs what building and testing tavisk needs on Debian 12
#   bash tools/setup.sh          the build, the tests, the fuzzers and the release
#   bash tools/setup.sh bench    the same and the benchmark library
#   bash tools/setup.sh text     the same and the word lists of tools/textmeasure.sh
set -euo pipefail

packages=(
  cmake make g++ libgtest-dev clang libclang-rt-14-dev clang-format
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
  lame libtag1-dev pkg-config python3 python3-mutagen ffmpeg e2fsprogs
  id3v2 eyed3 unicode-data python3-markdown chromium
)
if [ "${1:-}" = bench ]; then
  packages+=(libbenchmark-dev strace)
fi
if [ "${1:-}" = text ]; then
  packages+=(wfrench wngerman hunspell-ru wukrainian mecab-ipadic friso-dict opencc hunspell-ko
             hunspell-pl hunspell-cs hunspell-sk hunspell-el hunspell-tr hunspell-lt hunspell-lv
             hunspell-th hunspell-he hunspell-ar hunspell-vi
             wbulgarian wpolish wspanish witalian wportuguese fortunes-ru fortunes-zh
             aspell aspell-el aspell-he aspell-ar aspell-hu)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
echo "installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
# through env: sudo would drop a variable set in front of it
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
