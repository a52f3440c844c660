#!/usr/bin/env bash
# The Windows editor must be one 32-bit GUI program that needs no DLL beyond
# Windows' own.
set -euo pipefail
exe=$1
kind=$(file -b "$exe")
echo "$exe: $kind"
case "$kind" in
  "PE32 executable (GUI) Intel 80386"*) ;;
  *) echo "not a 32-bit GUI program for Intel 80386" >&2; exit 1 ;;
esac
system="kernel32.dll user32.dll gdi32.dll comctl32.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll"
for dll in $(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}'); do
  echo "  imports $dll"
  case " $system " in
    *" $dll "*) ;;
    *) echo "$dll is not part of Windows" >&2; exit 1 ;;
  esac
done
echo "  $(stat -c %s "$exe") bytes"
