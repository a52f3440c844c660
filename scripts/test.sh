#!/usr/bin/env bash
# Builds and runs every test: installs what is missing on Debian 12, then
#   1. the Linux build (core, widget layer, editor, Qt backend) and its tests,
#      the Qt ones offscreen, then one flow read through AT-SPI on a virtual
#      display with the accessibility bus (skipped, saying why, without it);
#   2. the core and headless editor again under AddressSanitizer and UBSan;
#   3. the Windows editor, cross-built as a 32-bit exe, and the Windows tests
#      under Wine.
# Each backend's test binary also runs whole, in one process (win32_tests
# always does, under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/deps.sh cmake ninja-build g++ libgtest-dev qt6-base-dev fonts-liberation2 python3 file \
  libcli11-dev nlohmann-json3-dev strace

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

echo "== Linux build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNOK_WERROR=$werror -DZARNOK_QT=ON
cmake --build build -j "$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs")
# CTest runs each test in a process of its own; a test that leaves something
# behind for the next shows only when a binary runs whole, as users' sessions do.
echo "== Each test binary whole, in one process"
for t in core_tests widget_tests editor_tests; do build/tests/$t --gtest_brief=1; done
QT_QPA_PLATFORM=offscreen build/tests/qt_tests --gtest_brief=1

echo "== The Linux editor through AT-SPI, as a screen reader reads it"
bash scripts/atspi-test.sh build

echo "== Sanitizers (address, undefined)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARNOK_WERROR=$werror -DZARNOK_SANITIZE=ON -DZARNOK_QT=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
for t in core_tests widget_tests editor_tests; do
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 build-asan/tests/$t --gtest_brief=1
done

echo "== Windows editor (32-bit, mingw-w64)"
bash scripts/deps.sh g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest libcli11-dev nlohmann-json3-dev
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZARNOK_WERROR=$werror
cmake --build build-win32 -j "$jobs"
bash scripts/check-exe.sh build-win32/app/ZarnokEditor.exe

echo "== Windows tests under Wine"
# Then the window's own tests again on a display at 150 %.
at144='Win32Dpi*:Win32Labels*:Win32Window*:Contract*'
if bash scripts/can-run-i386.sh; then
  bash scripts/deps.sh wine wine32:i386 fonts-wine xvfb xauth
  bash scripts/wine-tests.sh 32 build-win32/tests/win32_tests.exe
  ZARNOK_WINE_DPI=144 bash scripts/wine-tests.sh 32 build-win32/tests/win32_tests.exe --gtest_filter="$at144"
  bash scripts/wine-tests.sh 32 build-win32/tests/zarnok_save_tests.exe
else
  # This kernel runs no 32-bit program, so 32-bit Wine cannot start: the same
  # Windows code and tests, built for 64-bit Windows, run under 64-bit Wine.
  echo "(this kernel cannot run 32-bit programs: testing the 64-bit build of the same code)"
  bash scripts/deps.sh wine wine64 fonts-wine xvfb xauth g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DZARNOK_WERROR=$werror
  cmake --build build-win64 -j "$jobs" --target win32_tests zarnok_save_tests
  bash scripts/wine-tests.sh 64 build-win64/tests/win32_tests.exe
  ZARNOK_WINE_DPI=144 bash scripts/wine-tests.sh 64 build-win64/tests/win32_tests.exe --gtest_filter="$at144"
  bash scripts/wine-tests.sh 64 build-win64/tests/zarnok_save_tests.exe
fi

# ---- Packaging: the .deb and the Windows zip, built and checked ------------
echo "== Packages"
bash scripts/package-check.sh
# ---- end of packaging --------------------------------------------------------

echo "== All tests passed"
