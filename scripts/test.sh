#!/usr/bin/env bash
# Builds and runs every test: installs what is missing on Debian 12, then
#   1. the Linux build (core, widget layer, editor, Qt backend) and its tests,
#      the Qt ones offscreen,
#   2. the core and headless editor again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/deps.sh cmake ninja-build g++ libgtest-dev qt6-base-dev fonts-liberation2

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

echo "== Linux build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNOK_WERROR=$werror -DZARNOK_QT=ON
cmake --build build -j "$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")

echo "== Sanitizers (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARNOK_WERROR=$werror -DZARNOK_SANITIZE=ON -DZARNOK_QT=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

echo "== All tests passed"
