#!/usr/bin/env python3
"""Prints the benchmark table from the files scripts/bench.sh leaves in OUT.

Usage: bench_table.py OUT [EXE]
  OUT/bench.json              Google Benchmark, aggregates of nine repetitions
  OUT/startup-xcb.txt         bench/startup on a virtual X display
  OUT/startup-offscreen.txt   bench/startup on the offscreen platform
  OUT/first-load.txt          bench/qt-first-load, one process after another
  OUT/save-check.txt          bench/check_save_trace.py
  OUT/wine-startup.txt        bench/startup under Wine, where it ran
  EXE                         the Windows exe built in the same run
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


# Each figure is the median of nine repetitions: a single run on a shared
# virtual machine moves by a fifth either way.
times, counters = {}, {}
for b in json.load(open(path("bench.json")))["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":
        continue
    name = b.get("run_name", b["name"])
    times[name] = b["real_time"] if b["time_unit"] == "us" else b["real_time"] / 1000.0
    if "floor_us" in b:
        counters[name] = b["floor_us"]

rows = []


def row(what, value, floor, unit, target=None):
    ratio = value / floor if floor else None
    verdict = "" if target is None or ratio is None else ("met" if ratio <= target else "NOT met")
    rows.append((what, f"{value:,.1f} {unit}", f"{floor:,.1f} {unit}" if floor else "-",
                 f"{ratio:.2f}x" if ratio else "-", f"<= {target}x: {verdict}" if target else "for the record"))


for size, label in ((597768, "597,768 B"), (8000000, "8 MB")):
    row(f"load, core ({label})", times[f"BM_Load/{size}"], times[f"BM_LoadFloor/{size}"], "us", 1.5)
    row(f"load command, headless window ({label})", times[f"BM_LoadCommand/{size}"], times[f"BM_LoadFloor/{size}"], "us")
    one = f"BM_Save/{size}/0/manual_time"
    row(f"save of one changed value without a backup, headless window ({label})", times[one], counters[one], "us", 1.5)
    every = f"BM_Save/{size}/1/manual_time"
    row(f"save of every value changed, headless window ({label})", times[every], counters[every], "us")
    backup = f"BM_Save/{size}/2/manual_time"
    row(f"save of one value with its backup (first after LOAD) ({label})", times[backup], counters[backup], "us")
row("change of character, headless", times["BM_ChangeCharacterHeadless"], 0, "us")
row("change of character, Qt offscreen", times["BM_ChangeCharacterQt"], 0, "us")

for name, label, target in (("startup-xcb.txt", "xcb on Xvfb", 1.5), ("startup-offscreen.txt", "offscreen", None)):
    s = pairs(name)
    n = s["runs"]
    editor, bare, ref = (float(s[f"startup_{v}_ms"]) for v in ("editor", "bare", "reference"))
    row(f"Linux editor, start-up to first painted frame, {label} (median of {n})", editor, bare, "ms", target)
    row(f"peak memory (VmHWM) at that frame, {label}", float(s["peak_editor_kib"]) / 1024,
        float(s["peak_bare_kib"]) / 1024, "MiB", 1.2 if target else None)
    row(f"reference without the widget layer, start-up, {label}", ref, bare, "ms")
    row(f"editor against the reference (the layer's cost), start-up, {label}", editor, ref, "ms")
    row(f"editor against the reference, peak memory, {label}", float(s["peak_editor_kib"]) / 1024,
        float(s["peak_reference_kib"]) / 1024, "MiB")

loads = {}
if os.path.exists(path("first-load.txt")):
    for line in open(path("first-load.txt")):
        parts = line.split()
        if len(parts) == 3 and parts[0] == "load_ms":
            loads.setdefault(int(parts[1]), []).append(float(parts[2]))
if loads.get(1):
    first = statistics.median(loads[1])
    later = statistics.median([ms for i, v in loads.items() if 2 <= i <= 10 for ms in v])
    row(f"first LOAD in the Qt window, click to repaint, xcb (median of {len(loads[1])} processes) "
        f"against the 2nd to 10th", first, later, "ms", 2)

print(f"machine: {platform.machine()}, {os.cpu_count()} cores, {platform.system()} {platform.release()}")
print()
print("| figure | editor | floor | ratio | target |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
print()

wine = pairs("wine-startup.txt")
if wine:
    editor, bare = float(wine["startup_editor_ms"]), float(wine["startup_bare_ms"])
    print(f"Windows editor under 32-bit Wine, from its process's creation to its first frame (median of "
          f"{wine['runs']}): {editor:.1f} ms, a bare Win32 window of the same size {bare:.1f} ms "
          f"({editor - bare:+.1f} ms); target within 50 ms: {'met' if editor - bare <= 50 else 'NOT met'}; "
          f"peak memory {float(wine['peak_editor_kib']) / 1024:.1f} MiB, bare {float(wine['peak_bare_kib']) / 1024:.1f} MiB")
else:
    print("Windows editor under Wine: not measured (needs Wine and a kernel that runs 32-bit programs)")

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
