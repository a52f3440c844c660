#!/usr/bin/env python3
"""The system calls zarnok-save makes on the savegame, traced by strace.

Usage: system_calls_check.py ZARNOK_SAVE MAKE_SAVEGAME

Each command's reads and writes of the savegame itself are counted: a load
is one read of the region its values lie in; a change of one value is the
load, the save's check of the file, one write, one flush and the read back.
Exits with 1, naming each command whose calls went past that.
"""
import os
import re
import subprocess
import sys
import tempfile

READS = {"read", "pread64", "readv", "preadv", "preadv2"}
WRITES = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "ftruncate", "fallocate"}
SYNCS = {"fsync", "fdatasync", "sync_file_range", "syncfs"}


def calls_on(trace, name):
    """The calls made on the descriptors of the file `name`, by kind."""
    counts = {"read": 0, "write": 0, "sync": 0}
    on_file = re.compile(r"^\d+\s+(\w+)\(\d+<[^>]*/" + re.escape(name) + r">")
    for line in open(trace):
        m = on_file.match(line)
        if not m:
            continue
        call = m.group(1)
        if call in READS:
            counts["read"] += 1
        elif call in WRITES:
            counts["write"] += 1
        elif call in SYNCS:
            counts["sync"] += 1
    return counts


def main():
    tool, make = sys.argv[1], sys.argv[2]
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        save = os.path.join(folder, "party.dod")
        subprocess.run([make, "--seed", "5", save], check=True, stdout=subprocess.DEVNULL)
        trace = os.path.join(folder, "trace.txt")
        # (arguments, the most reads, exactly these writes and flushes)
        cases = [
            (["info", save], 1, 0, 0),
            (["dump", "--json", save], 1, 0, 0),
            (["export", save, "3"], 1, 0, 0),
            (["set", save, "3.might=201", "--no-backup"], 3, 1, 1),
            (["set", save, "3.might=201", "--no-backup"], 1, 0, 0),  # nothing to change
        ]
        for args, most_reads, writes, syncs in cases:
            subprocess.run(["strace", "-f", "-y", "-o", trace, tool] + args, check=True,
                           stdout=subprocess.DEVNULL)
            got = calls_on(trace, "party.dod")
            verdict = "ok"
            if got["read"] > most_reads or got["write"] != writes or got["sync"] != syncs:
                verdict = "TOO MANY"
                failed.append(" ".join(args[:1]))
            shown = " ".join(a for a in args if a != save)
            print(f"{shown:40} reads {got['read']} (at most {most_reads}), "
                  f"writes {got['write']} ({writes}), flushes {got['sync']} ({syncs}): {verdict}")
    if failed:
        print("past their floor: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
