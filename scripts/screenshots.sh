#!/usr/bin/env bash
# Regenerates docs/screenshots/ from the real windows: the Linux window
# offscreen, the Windows one under Wine, both after loading the same
# generated savegame, the Windows one at 96 and at 144 DPI. Needs the Linux
# build in build/ (with Qt) and the Windows one in build-win32/ (in
# build-win64/ where 32-bit Wine cannot run).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d /tmp/zarnok-shots.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/build/make-savegame" editme.dod
QT_QPA_PLATFORM=offscreen "$root/build/app/qt-screenshots" .
if bash "$root/scripts/can-run-i386.sh"; then bits=32; else bits=64; fi
for dpi in 96 144; do
  ZARNOK_WINE_DPI=$dpi bash "$root/scripts/wine-tests.sh" $bits "$root/build-win$bits/app/win32-screenshots.exe" .
done
for picture in win32-*.bmp; do python3 "$root/tools/bmp_to_png.py" "$picture" "${picture%.bmp}.png"; done
cp qt-*.png win32-*.png "$root/docs/screenshots/"
