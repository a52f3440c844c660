#!/usr/bin/env python3
"""Prints the benchmark table: bench.json, startup.txt, strace.txt, [exe], [wine-startup.txt]."""
import json
import os
import platform
import sys

bench_json, startup_txt, strace_txt = sys.argv[1:4]
exe = sys.argv[4] if len(sys.argv) > 4 else ""
wine_startup_txt = sys.argv[5] if len(sys.argv) > 5 else ""

times = {}
# Each figure is the median of five repetitions: a single run on a shared
# virtual machine moves by a fifth either way.
for b in json.load(open(bench_json))["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":
        continue
    times[b.get("run_name", b["name"])] = b["real_time"] if b["time_unit"] == "us" else b["real_time"] / 1000.0

startup = dict(line.split() for line in open(startup_txt) if line.strip())

# strace -c: "% time seconds usecs/call calls [errors] syscall"
calls = {}
for line in open(strace_txt):
    parts = line.split()
    if len(parts) < 5 or not parts[0].replace(".", "").isdigit():
        continue
    calls[parts[-1]] = int(parts[3])
writes = sum(calls.get(n, 0) for n in ("write", "pwrite64", "writev", "pwritev", "pwritev2"))
seeks = sum(calls.get(n, 0) for n in ("lseek", "_llseek"))
reads = sum(calls.get(n, 0) for n in ("read", "pread64", "readv", "preadv"))
syncs = sum(calls.get(n, 0) for n in ("fsync", "fdatasync"))
stdout_writes = 3  # save-once prints the three boxes it saw

rows = []


def row(what, value, floor, unit, target=None):
    ratio = value / floor if floor else None
    verdict = "" if target is None or ratio is None else ("met" if ratio <= target else "NOT met")
    rows.append((what, f"{value:,.1f} {unit}", f"{floor:,.1f} {unit}" if floor else "-",
                 f"{ratio:.2f}x" if ratio else "-", f"<= {target}x: {verdict}" if target else "for the record"))


for size, label in ((597768, "597,768 B"), (8000000, "8 MB")):
    row(f"load, core ({label})", times[f"BM_Load/{size}"], times[f"BM_LoadFloor/{size}"], "us", 1.5)
    row(f"load command, headless window ({label})", times[f"BM_LoadCommand/{size}"], times[f"BM_LoadFloor/{size}"], "us")
    row(f"save command, headless window ({label})", times[f"BM_Save/{size}"], times[f"BM_SaveFloor/{size}"], "us", 2)
row("change of character, headless", times["BM_ChangeCharacterHeadless"], 0, "us")
row("change of character, Qt offscreen", times["BM_ChangeCharacterQt"], 0, "us")
row("start-up of the Linux editor to its window (median of 100)", float(startup["startup_editor_ms"]),
    float(startup["startup_bare_ms"]), "ms", 1.3)
row("peak memory of the Linux editor", float(startup["peak_rss_editor_kib"]) / 1024,
    float(startup["peak_rss_bare_kib"]) / 1024, "MiB", 1.2)

print(f"machine: {platform.machine()}, {os.cpu_count()} cores, {platform.system()} {platform.release()}")
print()
print("| figure | editor | floor | ratio | target |")
print("|---|---|---|---|---|")
for r in rows:
    print("| " + " | ".join(r) + " |")
print()
file_writes = writes - min(stdout_writes, calls.get("write", 0))
print(f"one load and one save of a 36-character file, counted by strace -c: "
      f"{file_writes} write{'' if file_writes == 1 else 's'} to the file "
      f"(pwrite64 {calls.get('pwrite64', 0)}), {seeks} seeks, {reads} reads, {syncs} flush; "
      f"target <= 60 write or seek calls: {'met' if file_writes + seeks <= 60 else 'NOT met'}")
if exe:
    size = os.path.getsize(exe)
    print(f"Windows exe, stripped: {size:,} bytes ({size / 1048576:.2f} MiB); target <= 1 MiB: "
          f"{'met' if size <= 1048576 else 'NOT met'}")
if wine_startup_txt and os.path.exists(wine_startup_txt):
    wine = dict(line.split() for line in open(wine_startup_txt) if line.strip())
    print(f"Windows editor under 32-bit Wine, start-up to its window (median of 30): "
          f"{float(wine['startup_editor_ms']):.1f} ms, a bare Win32 window {float(wine['startup_bare_ms']):.1f} ms "
          f"({float(wine['startup_ratio']):.2f}x); peak memory {float(wine['peak_rss_editor_kib']) / 1024:.1f} MiB, "
          f"bare {float(wine['peak_rss_bare_kib']) / 1024:.1f} MiB; for the record")
else:
    print("Windows editor under Wine: not measured (needs the test command's Windows build, Wine and a kernel "
          "that runs 32-bit programs)")
