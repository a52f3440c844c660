#!/usr/bin/env bash
# Runs the benchmarks and prints one table: each figure beside its floor,
# measured in the same run, and the targets. Usage: scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/deps.sh cmake ninja-build g++ qt6-base-dev libbenchmark-dev strace python3 fonts-liberation2 file
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARNOK_BENCH=ON -DZARNOK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" \
  --target editor_bench editor_startup startup save-once make-savegame | grep -v "^\[" || true
out=$(mktemp -d /tmp/zarnok-bench.XXXXXX)
chmod 700 "$out"
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$out

echo "benchmarks (Google Benchmark)..." >&2
build-bench/bench/editor_bench --benchmark_min_time=0.5 --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$out/bench.json" \
  --benchmark_out_format=json >/dev/null
echo "start-up, 100 runs each..." >&2
build-bench/bench/startup build-bench/bench/editor_startup 100 >"$out/startup.txt"

echo "system calls of one save (strace -c)..." >&2
mkdir -p "$out/save"
(cd "$out/save" && "$root/build-bench/make-savegame" --seed 1 editme.dod >/dev/null &&
  strace -f -c -o "$out/strace.txt" "$root/build-bench/bench/save-once" >/dev/null)

# The Windows editor's start-up under 32-bit Wine, for the record, where this
# machine can run it: the prefix is made once and its server kept running, so
# each run counts the program's own start-up, not Wine's.
if [ -f build-win32/build.ninja ] && bash scripts/can-run-i386.sh && command -v wine >/dev/null &&
  command -v xvfb-run >/dev/null; then
  echo "start-up of the Windows editor under Wine, 30 runs each..." >&2
  cmake --build build-win32 --target win32-startup | grep -v "^\[" || true
  export WINEPREFIX=$out/wine WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export ZARNOK_WIN32_STARTUP=$root/build-win32/app/win32-startup.exe
  mkdir -p "$WINEPREFIX"
  timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wineserver -p && wine wineboot -i >/dev/null 2>&1 &&
    build-bench/bench/startup bench/wine-startup.sh 30; status=$?
    wineserver -k; exit $status' >"$out/wine-startup.txt" || rm -f "$out/wine-startup.txt"
fi

exe=""
[ -f build-win32/app/ZarnokEditor.exe ] && exe=build-win32/app/ZarnokEditor.exe
python3 scripts/bench_table.py "$out/bench.json" "$out/startup.txt" "$out/strace.txt" "$exe" "$out/wine-startup.txt"
