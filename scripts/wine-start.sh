#!/usr/bin/env bash
# Starts the Windows programs in DIR under Wine, in a fresh prefix on a
# virtual X display: ZarnokEditor.exe must open its window, zarnok-save.exe
# (when DIR has it) must print its version and exit 0. This catches what the
# build cannot: a program that the loader refuses, say for a manifest it
# cannot use, or that ends before its window shows.
# Usage: scripts/wine-start.sh 32|64 DIR
set -euo pipefail
bits=$1
dir=$(cd "$2" && pwd)
prefix=$(mktemp -d /tmp/zarnok-wine.XXXXXX)
export WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
if [ "$bits" = 32 ]; then
  export WINEARCH=win32 WINE=wine
else
  export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64 WINE=/usr/lib/wine/wine64
fi
cleanup() {
  timeout 30 "${WINESERVER:-wineserver}" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT

timeout 600 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -u
  dir=$1
  "$WINE" wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
  # An empty working folder: the editor starts without a savegame, as it
  # does when a player first runs it.
  work=$(mktemp -d)
  cd "$work"
  # Named on the command line, as when a savegame is dropped onto the exe:
  # the title shows the name, non-ASCII letters and all.
  "$WINE" "$dir/ZarnokEditor.exe" "$work/Pärty.dod" >/dev/null 2>&1 &
  editor=$!
  shown=""
  for _ in $(seq 60); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Zarnok Editor version.* - P.*rty.dod\""; then shown=yes; break; fi
    kill -0 $editor 2>/dev/null || break
    sleep 1
  done
  kill $editor 2>/dev/null || true
  [ -n "$shown" ] || { echo "ZarnokEditor.exe showed no window titled with the savegame it was given" >&2; exit 1; }
  echo "  ZarnokEditor.exe: its window opened on the savegame named"
  if [ -f "$dir/zarnok-save.exe" ]; then
    version=$("$WINE" "$dir/zarnok-save.exe" --version 2>/dev/null | tr -d "\r") ||
      { echo "zarnok-save.exe --version failed" >&2; exit 1; }
    [ -n "$version" ] || { echo "zarnok-save.exe --version printed nothing" >&2; exit 1; }
    echo "  zarnok-save.exe --version: $version"
  fi' _ "$dir"
