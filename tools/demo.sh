#!/usr/bin/env bash
# demo.sh - builds tavisk.dll and tavisk64.dll and shows them at work under wine on an
# MP3 made now: the information line, a tag set field by field and written, and the tag
# read back; a second MP3 with the ID3v2 tag players show, saved anew; then the 64-bit DLL
# reads the same tags as a 64-bit AdiIRC would.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
. tools/buildpresets.sh
buildpresets mingw mingw64

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

wine cmd /c exit >/dev/null 2>&1
PYTHONPATH=client /usr/bin/python3 -c "import sys, winedll; winedll.makemp3(sys.argv[1], 2)" "$work/song.mp3"
# and one with an ID3v2.3 tag, as mutagen and most taggers write one
cp "$work/song.mp3" "$work/played.mp3"
/usr/bin/python3 -c "
import sys, mutagen.id3 as id3
t = id3.ID3()
t.add(id3.TIT2(encoding=1, text='So What'))
t.add(id3.TPE1(encoding=1, text='Miles Davis'))
t.add(id3.TRCK(encoding=0, text='1/5'))
t.save(sys.argv[1], v2_version=3)" "$work/played.mp3"
mp3="Z:${work//\//\\}\\song.mp3"
played="Z:${work//\//\\}\\played.mp3"
before=$(stat -c %s "$work/song.mp3")
echo "tavisk.dll: $(stat -c %s build/mingw/tavisk.dll) bytes; song.mp3 from lame: $before bytes"
echo

wine build/mingw/clientsim.exe build/mingw/tavisk.dll \
  "About" \
  "mp3read $mp3" \
  "mp3set title Blue in Green" \
  "mp3set artist Miles Davis" \
  "mp3set year 1959" \
  "mp3set comment Kind of Blue" \
  "mp3set track 3" \
  "mp3set genre Jazz" \
  "mp3set set $mp3" \
  "mp3read $mp3"

echo
echo "song.mp3 now: $(stat -c %s "$work/song.mp3") bytes (^A is the byte 0x01 between fields)"

echo
echo "played.mp3 has an ID3v2 tag, which players show: mp3tags reads it, save writes it"
echo
wine build/mingw/clientsim.exe build/mingw/tavisk.dll \
  "mp3tags $played" \
  "mp3set load $played" \
  "mp3set title Freddie Freeloader" \
  "mp3set track 2" \
  "mp3set save $played" \
  "mp3tags $played"

echo
echo "tavisk64.dll: $(stat -c %s build/mingw64/tavisk64.dll) bytes, the same calls from a 64-bit client"
echo
wine build/mingw64/clientsim.exe build/mingw64/tavisk64.dll "About" "mp3read $mp3" "mp3tags $played"
