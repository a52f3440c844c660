#!/usr/bin/env bash
# Runs the Windows build's tests under Wine on a virtual X display, quiet and
# unattended, in a fresh Wine prefix. Usage: scripts/wine-tests.sh TEST.exe [ARGS...]
set -euo pipefail
exe=$1
shift
prefix=$(mktemp -d /tmp/zarnok-wine.XXXXXX)
export WINEARCH=win32 WINEPREFIX=$prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
timeout 300 wineboot -i >/dev/null 2>&1 || { echo "wineboot failed" >&2; exit 1; }
status=0
timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" wine "$exe" "$@" || status=$?
wineserver -w >/dev/null 2>&1 || true
exit $status
