#!/usr/bin/env python3
"""Checks the system calls of two saves against the values they change.

Usage: check_save_trace.py TRACE VALUES
  TRACE   the output of `strace -f -y -s 0 -o TRACE save-once` (see
          bench/save_once.cpp): the calls between its two markers are a save
          of two changed values and its read back; those after the second, a
          save of nothing and its read back;
  VALUES  the output of `save-once --values`: "POSITION LENGTH" a line, the
          two changed values.

Prints "key value" lines for scripts/bench_table.py and exits with 1 when,
on the savegame's descriptor, the first save made more writes than values
changed, a write outside a changed value's bytes, any other kind of write,
or not exactly one flush; or when the save of nothing wrote or flushed.
"""
import collections
import re
import sys

MARKERS = ("save-once: a save of two changed values", "save-once: a save of nothing")
SAVEGAME = "/editme.dod"
FD = re.compile(r"^\d+<([^>]*)>")
CALL = re.compile(r"^(\w+)\((.*)$")
PWRITE = re.compile(r"^pwrite64\((\d+)<([^>]*)>, .*, (\d+), (\d+)\)\s+=\s+(-?\d+)")
WRITES = {"write", "writev", "pwrite64", "pwritev", "pwritev2", "ftruncate", "fallocate", "copy_file_range",
          "sendfile", "splice", "truncate"}
SYNCS = {"fsync", "fdatasync", "sync_file_range", "syncfs"}


def check(trace_path, values_path):
    values = [tuple(map(int, line.split())) for line in open(values_path) if line.strip()]
    calls = collections.Counter()
    on_file = [collections.Counter(), collections.Counter()]
    problems = []
    part = -1  # before the first marker; then 0 and 1
    for raw in open(trace_path):
        line = re.sub(r"^\d+\s+", "", raw.strip())
        if part + 1 < len(MARKERS) and MARKERS[part + 1][:30] in line:
            part += 1
            continue
        if part < 0:
            continue
        m = CALL.match(line)
        if not m:
            continue
        name = m.group(1)
        if part == 0:
            calls[name] += 1
        fd = FD.match(m.group(2))
        if not fd or not fd.group(1).endswith(SAVEGAME):
            continue
        on_file[part][name] += 1
        if name == "pwrite64":
            w = PWRITE.match(line)
            if not w:
                problems.append(f"unparsed: {line}")
                continue
            count, offset, result = int(w.group(3)), int(w.group(4)), int(w.group(5))
            end = offset + max(result, 0)
            if not any(p <= offset and end <= p + n for p, n in values):
                problems.append(f"a write outside the changed values: {count} bytes at {offset}")
        elif name in WRITES:
            problems.append(f"{name} on the savegame: {line}")
    if part < 1:
        problems.append("the markers are not both in the trace")
    changed, nothing = on_file
    if changed["pwrite64"] > len(values):
        problems.append(f"{changed['pwrite64']} writes for {len(values)} changed values")
    syncs = [sum(c[n] for n in SYNCS) for c in on_file]
    if syncs[0] != 1:
        problems.append(f"{syncs[0]} flushes of the savegame in the save of two values, not one")
    nothing_writes = sum(nothing[n] for n in WRITES)
    if nothing_writes or syncs[1]:
        problems.append(f"the save of nothing made {nothing_writes} writes and {syncs[1]} flushes")
    return {
        "changed_values": len(values),
        "file_pwrite64": changed["pwrite64"],
        "file_pread64": changed["pread64"],
        "file_fsync": syncs[0],
        "file_other_writes": sum(changed[n] for n in WRITES if n != "pwrite64"),
        "nothing_writes": nothing_writes,
        "nothing_fsync": syncs[1],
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
