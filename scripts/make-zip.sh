#!/usr/bin/env bash
# Builds the Windows programs (32-bit) and packs the portable download: one
# zip with the programs and a short guide in Windows line endings, nothing to
# install. Prints the zip's path.
# Usage: scripts/make-zip.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/deps.sh cmake ninja-build python3 g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest zip libcli11-dev nlohmann-json3-dev >&2

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# The same configuration as the test command's, so the two share one build.
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZARNOK_WERROR=$werror >/dev/null
# Which programs there are is known once the project is configured.
mapfile -t programs < <(cut -d' ' -f1 build-win32/packaged-programs.txt)
cmake --build build-win32 -j "$jobs" --target "${programs[@]}" >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win32/CMakeCache.txt)
stage=build-win32/zip
zipfile=$PWD/build-win32/ZarnokEditor-$version-win32.zip
rm -rf "$stage" "$zipfile"
mkdir -p "$stage"
while read -r _ path; do
  cp "$path" "$stage/"
done < build-win32/packaged-programs.txt
sed 's/\r*$/\r/' packaging/win32/README.txt > "$stage/README.txt"
(cd "$stage" && zip -q -X "$zipfile" ./*)
echo "$zipfile"
