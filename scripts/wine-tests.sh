#!/usr/bin/env bash
# Runs a Windows program under Wine on a virtual X display, quiet and
# unattended, in a fresh Wine prefix; ends Wine afterwards.
# Usage: scripts/wine-tests.sh 32|64 PROGRAM.exe [ARGS...]
# With ZARNOK_WINE_DPI=N the display is at N dots per inch (96 without), and
# the program finds ZARNOK_EXPECT_DPI=N in its environment.
set -euo pipefail
bits=$1
shift
prefix=$(mktemp -d /tmp/zarnok-wine.XXXXXX)
export WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
# Savegame text is Windows-1252. Wine takes the ANSI code page from the
# locale, and the C locale (on every Debian system, unlike English ones)
# gives US English and code page 1252; the Windows tests check that it did.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
if [ "$bits" = 32 ]; then
  export WINEARCH=win32 WINE=wine
else
  # The 64-bit loader by name: Debian's wrapper would pick the 32-bit one.
  export WINELOADER=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64 WINE=/usr/lib/wine/wine64
fi
cleanup() {
  timeout 30 "${WINESERVER:-wineserver}" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
# The prefix is made and the program run on one display: Wine's desktop
# process, started with the prefix, serves every window after it.
# Wine reads the display's DPI only when its server starts: it is set in the
# new prefix's registry, the server ended, and the program starts a new one.
# The screen has room for the window at one and a half times its size.
timeout 1500 xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
  "$WINE" wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
  if [ -n "${ZARNOK_WINE_DPI:-}" ]; then
    for key in "HKCU\\Control Panel\\Desktop" \
               "HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"; do
      "$WINE" reg add "$key" /v LogPixels /t REG_DWORD /d "$ZARNOK_WINE_DPI" /f >/dev/null 2>&1 ||
        { echo "cannot set the DPI" >&2; exit 1; }
    done
    "$WINE" wineboot --shutdown >/dev/null 2>&1 || true
    "${WINESERVER:-wineserver}" -w
    export ZARNOK_EXPECT_DPI=$ZARNOK_WINE_DPI
  fi
  exec "$WINE" "$@"' _ "$@"
