#!/usr/bin/env bash
# Regenerates docs/screenshots/ from the real windows: the Linux window
# offscreen, the Windows one under Wine, both after loading the same
# generated savegame. Needs the Linux build in build/ (with Qt) and the
# Windows one in build-win32/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$(mktemp -d /tmp/zarnok-shots.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$root/build/make-savegame" editme.dod
QT_QPA_PLATFORM=offscreen "$root/build/app/qt-screenshots" .
bash "$root/scripts/wine-tests.sh" 32 "$root/build-win32/app/win32-screenshots.exe" .
for page in main basic skills; do python3 "$root/tools/bmp_to_png.py" "win32-$page.bmp" "win32-$page.png"; done
cp qt-*.png win32-*.png "$root/docs/screenshots/"
