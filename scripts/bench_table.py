#!/usr/bin/env python3
"""Prints the benchmark table from the files scripts/bench.sh leaves in OUT.

Usage: bench_table.py OUT [EXE]
  OUT/bench.json, bench-backup.json  Google Benchmark, medians of repetitions
  OUT/backup-memory.txt           bench/backup-once for each size
  OUT/cli.txt                     bench/processes: zarnok-save and its floor
  OUT/startup-xcb.txt             bench/startup on a virtual X display
  OUT/startup-offscreen.txt       bench/startup on the offscreen platform
  OUT/first-load.txt              bench/qt-first-load, one process after another
  OUT/first-load-at-once.txt      the same, LOAD pressed at the first frame
  OUT/save-check.txt              bench/check_save_trace.py
  OUT/wine64-startup.txt          bench/startup under 64-bit Wine
  OUT/wine32-startup.txt          bench/startup under 32-bit Wine, where it ran
  EXE                             the Windows exe built in the same run
"""
import json
import os
import platform
import statistics
import sys

out = sys.argv[1]
exe = sys.argv[2] if len(sys.argv) > 2 else ""


def path(name):
    return os.path.join(out, name)


def pairs(name):
    """The "key value" lines of a file; a key seen twice keeps its last value."""
    if not os.path.exists(path(name)):
        return None
    result = {}
    for line in open(path(name)):
        parts = line.split(None, 1)
        if len(parts) == 2:
            result[parts[0]] = parts[1].strip()
    return result


# Each figure is the median of its repetitions; a benchmark that could not
# run keeps its error.
times, counters, errors = {}, {}, {}
for name in ("bench.json", "bench-backup.json"):
    if not os.path.exists(path(name)):
        continue
    for b in json.load(open(path(name)))["benchmarks"]:
        run = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors[run] = b.get("error_message", "failed")
            continue
        if b.get("aggregate_name", "median") != "median":
            continue
        times[run] = b["real_time"] if b["time_unit"] == "us" else b["real_time"] / 1000.0
        if "floor_us" in b:
            counters[run] = b["floor_us"]

rows = []


def row(what, value, floor, unit, target=None, note=""):
    ratio = value / floor if floor else None
    verdict = "" if target is None or ratio is None else ("met" if ratio <= target else "NOT met")
    tgt = f"<= {target}x: {verdict}" if target else "for the record"
    rows.append((what, f"{value:,.1f} {unit}", f"{floor:,.1f} {unit}" if floor else "-",
                 f"{ratio:.2f}x" if ratio else "-", tgt + (f" ({note})" if note else "")))


def missing(what, why, target):
    rows.append((what, "-", "-", "-", f"{target}: NOT measured ({why})"))


def bench(name, label, floor_name=None, target=None, unit="us", scale=1.0):
    key = name
    if key in errors:
        missing(label, errors[key], f"<= {target}x" if target else "for the record")
        return
    if key not in times:
        missing(label, "no figure", f"<= {target}x" if target else "for the record")
        return
    floor = counters.get(key) if floor_name is None else times.get(floor_name)
    row(label, times[key] * scale, floor * scale if floor else 0, unit, target)


sizes = ((597768, "0.6 MB"), (8000000, "8 MB"), (1900000000, "1.9 GB sparse"))
for size, label in sizes:
    bench(f"BM_Load/{size}", f"core load ({label}); floor: open, 1 read of the region, copy", f"BM_LoadFloor/{size}", 1.5)
for size, label in sizes[:2]:
    bench(f"BM_LoadCommand/{size}", f"load command, headless window ({label})", f"BM_LoadFloor/{size}")
for size, label in sizes:
    bench(f"BM_CoreSave/{size}/1/manual_time",
          f"save of one value, no backup ({label}); floor: open, 1 read, 1 write, flush, 1 read, compare", None, 1.3)
    bench(f"BM_CoreSave/{size}/0/manual_time", f"the same without the flush ({label})", None, 2)
for size, label in sizes[:2]:
    bench(f"BM_Save/{size}/0/manual_time", f"save of one value through the headless window ({label})")
    bench(f"BM_Save/{size}/1/manual_time", f"save of every value, headless window ({label})")
for size, label in ((597768, "0.6 MB"), (8000000, "8 MB"), (1000000000, "1 GB")):
    bench(f"BM_Backup/{size}/manual_time" if size < 10**9 else f"BM_Backup/{size}/iterations:3/manual_time",
          f"backup ({label}); floor: copy, flush, read back, compare, folder flush", None, 1.3)
bench("BM_ChangeCharacterHeadless", "change of character, headless")
bench("BM_ChangeCharacterQt", "change of character, Qt offscreen")

# The backup's memory, from a process of its own per size.
memory = []
if os.path.exists(path("backup-memory.txt")):
    current = {}
    for line in open(path("backup-memory.txt")):
        parts = line.split()
        if len(parts) != 2:
            continue
        if parts[0] == "size":
            current = {"size": int(parts[1])}
            memory.append(current)
        else:
            current[parts[0]] = float(parts[1])
for m in memory:
    label = {597768: "0.6 MB", 8000000: "8 MB", 1000000000: "1 GB"}.get(m["size"], str(m["size"]))
    if m.get("status", 1) != 0 or "added_kib" not in m:
        rows.append((f"backup's peak memory ({label})", "-", "16 MiB", "-",
                     "<= 16 MiB: NOT met (no backup made; MakeBackup refused the file)"))
        continue
    mib = m["added_kib"] / 1024
    rows.append((f"backup's peak memory ({label}), added to the process's", f"{mib:,.1f} MiB", "16 MiB", "-",
                 f"<= 16 MiB: {'met' if mib <= 16 else 'NOT met'}"))

cli = pairs("cli.txt")
if cli:
    # The commands' rounds come first; the loop's own, appended after, are 3.
    rounds = next(line.split()[1] for line in open(path("cli.txt")) if line.startswith("rounds "))
    for cmd in ("info", "set", "diff"):
        row(f"zarnok-save {cmd}, whole process (median of {rounds}); floor: cli-floor, a C program making the "
            f"same calls", float(cli[f"save_{cmd}_ms"]), float(cli[f"floor_{cmd}_ms"]), "ms", 1.5)
        row(f"  CPU time of it", float(cli[f"save_{cmd}_cpu_ms"]), float(cli[f"floor_{cmd}_cpu_ms"]), "ms")
    if "save_loop_ms" in cli:
        row("zarnok-save info over 1,000 savegames, a process each (median of 3)", float(cli["save_loop_ms"]),
            float(cli["floor_loop_ms"]), "ms", 1.5)

loads = {}
for name in ("first-load.txt", "first-load-at-once.txt"):
    load = {}
    if os.path.exists(path(name)):
        for line in open(path(name)):
            parts = line.split()
            if len(parts) == 3 and parts[0] in ("load_ms", "handler_ms"):
                load.setdefault((parts[0], int(parts[1])), []).append(float(parts[2]))
            if len(parts) == 2 and parts[0] == "ready_ms":
                load.setdefault(("ready_ms", 0), []).append(float(parts[1]))
    loads[name] = load
idle = loads.get("first-load.txt", {})
if idle.get(("load_ms", 1)):
    first = statistics.median(idle[("load_ms", 1)])
    later = statistics.median([ms for i in range(2, 11) for ms in idle.get(("load_ms", i), [])])
    row(f"first LOAD after start in the Qt window, click to the painted frame, xcb (median of "
        f"{len(idle[('load_ms', 1)])} processes); floor: the 2nd to 10th", first, later, "ms", 1.5)
    hfirst = statistics.median(idle[("handler_ms", 1)])
    hlater = statistics.median([ms for i in range(2, 11) for ms in idle.get(("handler_ms", i), [])])
    row("  of it, LOAD's handler", hfirst, hlater, "ms")
    if idle.get(("ready_ms", 0)):
        rows.append(("  the pages' widgets all made, after the first frame", f"{statistics.median(idle[('ready_ms', 0)]):,.1f} ms",
                     "-", "-", "for the record"))
at_once = loads.get("first-load-at-once.txt", {})
if at_once.get(("load_ms", 1)):
    first = statistics.median(at_once[("load_ms", 1)])
    later = statistics.median([ms for i in range(2, 11) for ms in at_once.get(("load_ms", i), [])])
    row("first LOAD pressed at the first frame itself (it makes the pages' widgets left)", first, later, "ms")

for name, label, targets in (("startup-xcb.txt", "xcb on Xvfb", (1.35, 1.04, 1.26, 1.01)),
                             ("startup-offscreen.txt", "offscreen", (None, None, None, None))):
    s = pairs(name)
    if not s:
        continue
    n = s["runs"]
    editor, bare, ref = (float(s[f"startup_{v}_ms"]) for v in ("editor", "bare", "reference"))
    row(f"Qt start-up to the first painted frame, {label} (median of {n}); floor: a bare QWidget", editor, bare, "ms",
        targets[0])
    row(f"  against a plain Qt form of the same controls (no widget layer)", editor, ref, "ms", targets[1])
    pe, pb, pr = (float(s[f"peak_{v}_kib"]) / 1024 for v in ("editor", "bare", "reference"))
    row(f"Qt peak memory (VmHWM) at that frame, {label}; floor: the bare QWidget", pe, pb, "MiB", targets[2])
    row(f"  against the plain Qt form", pe, pr, "MiB", targets[3])

print(f"machine: {platform.machine()}, {os.cpu_count()} cores, {platform.system()} {platform.release()}")
print()
print("| figure | editor | floor | ratio | target |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
print()

for bits in ("64", "32"):
    w = pairs(f"wine{bits}-startup.txt")
    if not w:
        print(f"Windows editor under {bits}-bit Wine: not run" +
              (" (this kernel runs no 32-bit program)" if bits == "32" else " (Wine did not start)"))
        continue
    cost = {v: float(w[f"cpu_{v}_ms"]) + float(w.get(f"server_{v}_ms", "nan")) for v in ("editor", "plain", "bare")}
    over = cost["editor"] - cost["plain"]
    print(f"Windows editor under {bits}-bit Wine, start-up to its first painted frame (medians of {w['runs']} runs taken "
          f"in turn):")
    print("| variant | process CPU | Wine server CPU | both | elapsed | peak memory |")
    print("|---|---|---|---|---|---|")
    for v, label in (("editor", "the editor"), ("plain", "a plain Win32 form of the start page's controls"),
                     ("bare", "a bare Win32 window")):
        print(f"| {label} | {float(w[f'cpu_{v}_ms']):,.1f} ms | {float(w.get(f'server_{v}_ms', 'nan')):,.1f} ms | "
              f"{cost[v]:,.1f} ms | {float(w[f'startup_{v}_ms']):,.1f} ms | {float(w[f'peak_{v}_kib']) / 1024:,.1f} MiB |")
    print(f"target: within 20 ms of the plain form on the process's and the server's CPU time: {over:+.1f} ms, "
          f"{'met' if over <= 20 else 'NOT met'} (elapsed {float(w['startup_editor_ms']) - float(w['startup_plain_ms']):+.1f} ms, "
          f"recorded)")
    print()

check = pairs("save-check.txt")
if check:
    print(f"a save of {check['changed_values']} changed values without a backup, traced by strace "
          f"(bench/check_save_trace.py): on the savegame's descriptor {check['file_pwrite64']} pwrite64, "
          f"{check['file_fsync']} fsync, {check['file_other_writes']} other writes, {check['file_pread64']} pread64; "
          f"a save of nothing: {check['nothing_writes']} writes, {check['nothing_fsync']} fsync; at most one write "
          f"per changed value, each inside its bytes, one fsync, none for nothing: "
          f"{'met' if check['verdict'] == 'ok' else 'NOT met'}")
    print(f"  every call from the save to the program's exit: {check['save_calls']} "
          f"({check['save_calls_by_name'].replace(',', ', ')})")
if exe and os.path.exists(exe):
    size = os.path.getsize(exe)
    print(f"Windows exe ({exe}), built in this run, stripped: {size:,} bytes ({size / 1048576:.2f} MiB); "
          f"target <= 1 MiB: {'met' if size <= 1048576 else 'NOT met'}")
else:
    print("Windows exe: not built in this run")
