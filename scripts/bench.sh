#!/usr/bin/env bash
# Runs the benchmarks and prints one table: each figure beside its floor,
# measured in the same run, and the targets. Usage: scripts/bench.sh
# Builds in build-bench/ (Linux), build-bench-win64/ (the Windows editor for
# 64-bit Windows, measured under 64-bit Wine) and build-bench-win32/ (the
# 32-bit exe as shipped: its size and, where this kernel runs 32-bit
# programs, its start-up under 32-bit Wine); the test command's own build
# folders are left alone. Figures taken in turn with their floors, and
# medians: the machine is shared, and a single run moves by a fifth.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/deps.sh cmake ninja-build g++ gcc qt6-base-dev libbenchmark-dev strace python3 fonts-liberation2 file \
  xvfb xauth g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine wine64 fonts-wine libcli11-dev nlohmann-json3-dev
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARNOK_BENCH=ON -DZARNOK_TESTS=OFF >/dev/null
cmake --build build-bench -j "$jobs" --target editor_bench editor_startup startup qt-first-load save-once make-savegame \
  backup-once cli-floor processes zarnok-save | grep -v "^\[" || true
cmake -S . -B build-bench-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZARNOK_TESTS=OFF >/dev/null
cmake --build build-bench-win64 -j "$jobs" --target ZarnokEditor win32-startup | grep -v "^\[" || true
cmake -S . -B build-bench-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZARNOK_TESTS=OFF >/dev/null
cmake --build build-bench-win32 -j "$jobs" --target ZarnokEditor win32-startup | grep -v "^\[" || true

out=$(mktemp -d /tmp/zarnok-bench.XXXXXX)
chmod 700 "$out"
trap 'rm -rf "$out"' EXIT
export XDG_RUNTIME_DIR=$out
bin=$root/build-bench

echo "benchmarks (Google Benchmark): load, save, backup..." >&2
common=(--benchmark_min_time=0.5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
        --benchmark_format=json --benchmark_out_format=json)
# A backup of a gigabyte writes a gigabyte and reads two: three repetitions.
QT_QPA_PLATFORM=offscreen "$bin/bench/editor_bench" "${common[@]}" --benchmark_repetitions=9 \
  --benchmark_filter='-BM_Backup/1000000000' --benchmark_out="$out/bench.json" >/dev/null
QT_QPA_PLATFORM=offscreen "$bin/bench/editor_bench" "${common[@]}" --benchmark_repetitions=3 \
  --benchmark_filter='BM_Backup/1000000000' --benchmark_out="$out/bench-backup.json" >/dev/null 2>&1 || true

# What a backup holds in memory at most: one process per backup, its peak
# resident set before and after.
echo "the backup's memory..." >&2
mkdir -p "$out/backup"
for size in 597768 8000000 1000000000; do
  file=$out/backup/$size/editme.dod
  mkdir -p "$(dirname "$file")"
  if [ "$size" -gt 64000000 ]; then
    # A gigabyte, sparse before the last 8 MB: a generated savegame's end.
    "$bin/make-savegame" --seed 3 --size 8000000 "$file.tail" >/dev/null
    truncate -s $((size - 8000000)) "$file" && cat "$file.tail" >>"$file" && rm "$file.tail"
  else
    "$bin/make-savegame" --seed 3 --size "$size" "$file" >/dev/null
  fi
  { echo "size $size"; "$bin/bench/backup-once" "$file" || true; } >>"$out/backup-memory.txt"
  rm -rf "$out/backup/$size"
done

# zarnok-save's whole processes against a C program making the same system
# calls on the same files, taken in turn; then each in a loop over 1,000
# savegames, one process a file.
echo "zarnok-save against its floor..." >&2
mkdir -p "$out/cli"
"$bin/make-savegame" --seed 4 "$out/cli/a.dod" >/dev/null
"$bin/make-savegame" --seed 5 "$out/cli/b.dod" >/dev/null
cp "$out/cli/a.dod" "$out/cli/same.dod"
for i in $(seq 1000); do
  "$bin/make-savegame" --seed $((100 + i)) "$out/cli/$i.dod" >/dev/null
  echo "$out/cli/$i.dod"
done >"$out/cli/list.txt"
save=$bin/tools/zarnok-save/zarnok-save
floor=$bin/bench/cli-floor
printf '%s\t%s\n' \
  save_info "$save info $out/cli/a.dod" floor_info "$floor info $out/cli/a.dod" \
  save_set "$save set --no-backup $out/cli/same.dod gold={round}" floor_set "$floor set $out/cli/same.dod {round}" \
  save_diff "$save diff $out/cli/a.dod $out/cli/b.dod" floor_diff "$floor diff $out/cli/a.dod $out/cli/b.dod" \
  | "$bin/bench/processes" 31 >"$out/cli.txt"
printf '%s\t%s\n' save_loop "@$out/cli/list.txt $save info {file}" floor_loop "@$out/cli/list.txt $floor info {file}" \
  | "$bin/bench/processes" 3 >>"$out/cli.txt"
rm -rf "$out/cli"

# Start-up to the first painted frame: the editor, a bare window of the same
# size and the reference without the widget layer in turn, on one virtual X
# display (xcb) and, for the record, on the offscreen platform. The first
# LOAD: pressed once the window is idle after its first frame, and for the
# record at once.
echo "start-up and the first LOAD on a virtual X display..." >&2
mkdir -p "$out/load"
"$bin/make-savegame" --seed 1 "$out/load/editme.dod" >/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb bash -c '
  "$2/bench/startup" 51 "$2/bench/editor_startup" editor bare reference >"$1/startup-xcb.txt"
  for i in $(seq 11); do "$2/bench/qt-first-load" "$1/load/editme.dod" 10; done >"$1/first-load.txt"
  for i in $(seq 11); do "$2/bench/qt-first-load" "$1/load/editme.dod" 10 --at-once; done >"$1/first-load-at-once.txt"' _ "$out" "$bin"
echo "start-up on the offscreen platform..." >&2
QT_QPA_PLATFORM=offscreen "$bin/bench/startup" 51 "$bin/bench/editor_startup" editor bare reference \
  >"$out/startup-offscreen.txt"

echo "system calls of a save of two values and of a save of nothing (strace)..." >&2
mkdir -p "$out/save"
(cd "$out/save" && "$bin/make-savegame" --seed 1 editme.dod >/dev/null &&
  strace -f -y -s 40 -o "$out/strace.txt" "$bin/bench/save-once" >/dev/null 2>&1 &&
  "$bin/bench/save-once" --values >"$out/values.txt")
python3 bench/check_save_trace.py "$out/strace.txt" "$out/values.txt" >"$out/save-check.txt" || true

# The Windows editor's start-up under Wine: the editor, a plain Win32 form of
# the start page's controls (no widget layer) and a bare window, from one exe
# built with the editor's toolchain and manifest, in turn. One prefix and one
# Wine server for all the runs, which each count the program's own start-up
# and, read from the server's scheduler statistics, the server's CPU time for
# it (200 ms after the program ends, so that what it does for the end counts).
wine_startup() {  # BITS LOADER SERVER EXE RESULT
  local bits=$1 loader=$2 server=$3 exe=$4 result=$5
  echo "start-up of the $bits-bit Windows editor under Wine, 31 runs each..." >&2
  (
    export WINEPREFIX=$out/wine$bits WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8 LANG=C.UTF-8
    export WINE=$loader WINESERVER=$server ZARNOK_WIN32_STARTUP=$exe ZARNOK_SERVER_SETTLE_MS=200
    [ "$bits" = 32 ] && export WINEARCH=win32
    mkdir -p "$WINEPREFIX"
    timeout 1500 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      "$WINESERVER" -p && "$WINE" wineboot -i >/dev/null 2>&1 && sleep 1
      for p in $(pgrep wineserver); do
        tr "\0" "\n" </proc/$p/environ 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && export ZARNOK_SERVER_PID=$p
      done
      "$1/bench/startup" 31 bench/wine-startup.sh editor plain bare; status=$?
      "$WINESERVER" -k; exit $status' _ "$bin" >"$result" || rm -f "$result"
  )
}
wine_startup 64 /usr/lib/wine/wine64 /usr/lib/wine/wineserver64 "$root/build-bench-win64/app/win32-startup.exe" \
  "$out/wine64-startup.txt"
if bash scripts/can-run-i386.sh; then
  wine_startup 32 wine wineserver "$root/build-bench-win32/app/win32-startup.exe" "$out/wine32-startup.txt"
fi

python3 scripts/bench_table.py "$out" build-bench-win32/app/ZarnokEditor.exe
