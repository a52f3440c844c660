#!/usr/bin/env python3
"""Checks the system calls of one save against the savegame's owned runs.

Usage: check_save_trace.py TRACE RUNS
  TRACE  the output of `strace -f -y -s 0 -o TRACE save-once` (see
         bench/save_once.cpp): only the calls after its marker count, that
         is the save without a backup and its read back;
  RUNS   the output of `save-once --runs`: "POSITION LENGTH" a line.

Prints "key value" lines for scripts/bench_table.py and exits with 1 when
the savegame's descriptor saw anything but one positioned write inside an
owned run for every run, each run exactly once, and one flush.
"""
import collections
import re
import sys

MARKER = "save-once: the save without a backup"
SAVEGAME = "/editme.dod"
FD = re.compile(r"^\d+<([^>]*)>")
CALL = re.compile(r"^(\w+)\((.*)$")
PWRITE = re.compile(r"^pwrite64\((\d+)<([^>]*)>, .*, (\d+), (\d+)\)\s+=\s+(-?\d+)")
WRITES = {"write", "writev", "pwrite64", "pwritev", "pwritev2", "ftruncate", "fallocate", "copy_file_range",
          "sendfile", "splice", "truncate"}
SYNCS = {"fsync", "fdatasync", "sync_file_range", "syncfs"}


def check(trace_path, runs_path):
    runs = [tuple(map(int, line.split())) for line in open(runs_path) if line.strip()]
    starts = sorted(runs)
    calls = collections.Counter()
    on_file = collections.Counter()
    problems = []
    covered = collections.Counter()  # run index -> bytes written
    seen_marker = False
    for raw in open(trace_path):
        line = re.sub(r"^\d+\s+", "", raw.strip())
        if not seen_marker:
            seen_marker = MARKER[:20] in line
            continue
        m = CALL.match(line)
        if not m:
            continue
        name = m.group(1)
        calls[name] += 1
        args = m.group(2)
        fd = FD.match(args)
        if not fd or not fd.group(1).endswith(SAVEGAME):
            continue
        on_file[name] += 1
        if name == "pwrite64":
            w = PWRITE.match(line)
            if not w:
                problems.append(f"unparsed: {line}")
                continue
            count, offset, result = int(w.group(3)), int(w.group(4)), int(w.group(5))
            end = offset + max(result, 0)
            inside = [i for i, (p, n) in enumerate(starts) if p <= offset and end <= p + n]
            if not inside:
                problems.append(f"write outside the owned runs: {count} bytes at {offset}")
                continue
            covered[inside[0]] += end - offset
        elif name in WRITES:
            problems.append(f"{name} on the savegame: {line}")
    if not seen_marker:
        problems.append("no marker in the trace")
    missing = sum(1 for i, (_, n) in enumerate(starts) if covered[i] < n)
    twice = sum(1 for i, (_, n) in enumerate(starts) if covered[i] > n)
    if missing:
        problems.append(f"{missing} owned runs not written")
    if twice:
        problems.append(f"{twice} owned runs written more than once")
    syncs = sum(on_file[n] for n in SYNCS)
    if syncs != 1:
        problems.append(f"{syncs} flushes of the savegame, not one")
    return {
        "runs": len(runs),
        "owned_bytes": sum(n for _, n in runs),
        "file_pwrite64": on_file["pwrite64"],
        "file_pread64": on_file["pread64"],
        "file_fsync": syncs,
        "file_other_writes": sum(on_file[n] for n in WRITES if n != "pwrite64"),
        "save_calls": sum(calls.values()),
        "save_calls_by_name": ",".join(f"{n}:{c}" for n, c in calls.most_common()),
        "verdict": "ok" if not problems else "FAILED",
    }, problems


def main():
    result, problems = check(sys.argv[1], sys.argv[2])
    for key, value in result.items():
        print(key, value)
    for p in problems[:20]:
        print("problem", p)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
