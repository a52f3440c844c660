#!/usr/bin/env python3
"""Prints the benchmark table: bench.json, startup.txt, strace.txt, [exe]."""
import json
import os
import platform
import sys

bench_json, startup_txt, strace_txt = sys.argv[1:4]
exe = sys.argv[4] if len(sys.argv) > 4 else ""

times = {}
for b in json.load(open(bench_json))["benchmarks"]:
    times[b["name"]] = b["real_time"] if b["time_unit"] == "us" else b["real_time"] / 1000.0

startup = dict(line.split() for line in open(startup_txt) if line.strip())

# strace -c: "% time seconds usecs/call calls [errors] syscall"
