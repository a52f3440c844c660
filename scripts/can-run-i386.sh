#!/usr/bin/env bash
# Exits 0 when this kernel runs 32-bit x86 programs (which Wine needs for a
# 32-bit Windows program), 1 when it does not. Tries a 84-byte program that
# only exits.
set -u
# An emulator registered for 32-bit x86 programs runs the probe but not
# Wine: that is no native support.
for handler in /proc/sys/fs/binfmt_misc/*; do
  [ -f "$handler" ] || continue
  if grep -q '^enabled' "$handler" 2>/dev/null && grep -q 'magic 7f454c4601010100000000000000000002000300' "$handler"; then
    exit 1
  fi
done
probe=$(mktemp /tmp/i386-probe.XXXXXX)
trap 'rm -f "$probe"' EXIT
python3 - "$probe" <<'PY'
import struct, sys
code = bytes.fromhex("b801000000" "31db" "cd80")          # exit(0) through int 0x80
ehdr = struct.pack("<4sBBBBB7sHHIIIIIHHHHHH", b"\x7fELF", 1, 1, 1, 0, 0, b"\0" * 7,
                   2, 3, 1, 0x08048000 + 84, 52, 0, 0, 52, 32, 1, 0, 0, 0)
phdr = struct.pack("<IIIIIIII", 1, 0, 0x08048000, 0x08048000, 84 + len(code), 84 + len(code), 5, 0x1000)
open(sys.argv[1], "wb").write(ehdr + phdr + code)
PY
chmod +x "$probe"
"$probe" 2>/dev/null
