#!/usr/bin/env bash
# A bounded fuzz of loading, saving and the writing commands' input: each target for SECONDS (default 60)
# with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer (clang-14),
# starting from the seed corpus in fuzz/corpus. An input that breaks a promise
# is saved under fuzz/crashes/TARGET/; commit it, and the test command replays
# it from then on. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/deps.sh cmake ninja-build clang-14 libclang-rt-14-dev libcli11-dev nlohmann-json3-dev
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARNOK_FUZZ=ON -DZARNOK_QT=OFF -DZARNOK_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_load fuzz_roundtrip fuzz_patch

status=0
for target in fuzz_load fuzz_roundtrip fuzz_patch; do
  work=$(mktemp -d /tmp/zarnok-$target.XXXXXX)
  if [ $target = fuzz_patch ]; then cp fuzz/corpus/patch/* "$work/"; else cp fuzz/corpus/load/* fuzz/corpus/roundtrip/* "$work/"; fi
  mkdir -p "fuzz/crashes/$target"
  echo "== $target for ${seconds}s"
  rc=0
  build-fuzz/fuzz/$target "$work" -max_total_time="$seconds" -max_len=600000 -timeout=30 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="fuzz/crashes/$target/" >"$work.log" 2>&1 || rc=$?
  grep -E '^(stat::|Done|==[0-9]+==|SUMMARY|.*check failed)' "$work.log" || true
  if [ $rc -ne 0 ]; then
    echo "$target found a failure (exit $rc); the input is in fuzz/crashes/$target/" >&2
    tail -40 "$work.log" >&2
    status=1
  fi
  rm -rf "$work" "$work.log"
  rmdir "fuzz/crashes/$target" 2>/dev/null || true
done
exit $status
