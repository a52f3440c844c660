#!/usr/bin/env bash
# Runs the benchmarks and prints one table: each figure beside its floor,
# measured in the same run, and the targets. Usage: scripts/bench.sh
# Builds in build-bench/ (Linux) and build-bench-win32/ (the Windows exe, for
# its size and, where 32-bit Wine runs, its start-up); the test command's own
# build folders are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/deps.sh cmake ninja-build g++ qt6-base-dev libbenchmark-dev strace python3 fonts-liberation2 file \
  xvfb xauth g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libcli11-dev nlohmann-json3-dev
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARNOK_BENCH=ON -DZARNOK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" \
  --target editor_bench editor_startup startup qt-first-load save-once make-savegame | grep -v "^\[" || true
cmake -S . -B build-bench-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZARNOK_TESTS=OFF >/dev/null
cmake --build build-bench-win32 -j "$jobs" --target ZarnokEditor win32-startup | grep -v "^\[" || true

out=$(mktemp -d /tmp/zarnok-bench.XXXXXX)
chmod 700 "$out"
trap 'rm -rf "$out"' EXIT
export XDG_RUNTIME_DIR=$out

echo "benchmarks (Google Benchmark)..." >&2
QT_QPA_PLATFORM=offscreen build-bench/bench/editor_bench --benchmark_min_time=0.5 --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$out/bench.json" --benchmark_out_format=json >/dev/null

# Start-up to the first painted frame: the editor, a bare window of the same
# size and the reference without the widget layer in turn, on one virtual X
# display (xcb) and, for the record, on the offscreen platform.
echo "start-up and the first LOAD on a virtual X display..." >&2
mkdir -p "$out/load"
build-bench/make-savegame --seed 1 "$out/load/editme.dod" >/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb bash -c '
  build-bench/bench/startup 51 build-bench/bench/editor_startup editor bare reference >"$1/startup-xcb.txt"
  for i in $(seq 11); do build-bench/bench/qt-first-load "$1/load/editme.dod" 10; done >"$1/first-load.txt"' _ "$out"
echo "start-up on the offscreen platform..." >&2
QT_QPA_PLATFORM=offscreen build-bench/bench/startup 51 build-bench/bench/editor_startup editor bare reference \
  >"$out/startup-offscreen.txt"

echo "system calls of a save of two values and of a save of nothing (strace)..." >&2
mkdir -p "$out/save"
(cd "$out/save" && "$root/build-bench/make-savegame" --seed 1 editme.dod >/dev/null &&
  strace -f -y -s 40 -o "$out/strace.txt" "$root/build-bench/bench/save-once" >/dev/null 2>&1 &&
  "$root/build-bench/bench/save-once" --values >"$out/values.txt")
python3 bench/check_save_trace.py "$out/strace.txt" "$out/values.txt" >"$out/save-check.txt" || true

# The Windows editor's start-up under 32-bit Wine, where this machine can run
# it: the prefix is made once and its server kept running, so each run counts
# the program's own start-up, not the Wine server's.
if bash scripts/can-run-i386.sh && command -v wine >/dev/null; then
  echo "start-up of the Windows editor under Wine, 31 runs each..." >&2
  export WINEPREFIX=$out/wine WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export ZARNOK_WIN32_STARTUP=$root/build-bench-win32/app/win32-startup.exe
  mkdir -p "$WINEPREFIX"
  timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wineserver -p && wine wineboot -i >/dev/null 2>&1 &&
    build-bench/bench/startup 31 bench/wine-startup.sh editor bare; status=$?
    wineserver -k; exit $status' >"$out/wine-startup.txt" || rm -f "$out/wine-startup.txt"
fi

python3 scripts/bench_table.py "$out" build-bench-win32/app/ZarnokEditor.exe
