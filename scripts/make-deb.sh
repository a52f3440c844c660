#!/usr/bin/env bash
# Builds the Linux package: build-pkg/zarnok-editor_VERSION_ARCH.deb, with
# Debian's own build flags and the dependencies dpkg-shlibdeps reads from the
# programs. Prints the package's path.
# Usage: scripts/make-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

bash scripts/deps.sh cmake ninja-build g++ qt6-base-dev python3 dpkg-dev help2man libcli11-dev nlohmann-json3-dev >&2

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# Hardening as in Debian's own packages; a build of its own, so that the test
# build keeps its flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B build-pkg -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARNOK_WERROR=$werror -DZARNOK_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build-pkg -j "$jobs" --target package-contents >&2
rm -f build-pkg/*.deb
(cd build-pkg && cpack -G DEB >/dev/null)
deb=$(echo build-pkg/zarnok-editor_*.deb)
[ -f "$deb" ] || { echo "cpack made no .deb" >&2; exit 1; }
echo "$PWD/$deb"
