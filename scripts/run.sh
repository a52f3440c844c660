#!/usr/bin/env bash
# Builds the Linux editor and opens it. The editor works on editme.dod in the
# folder it runs in; with none in the current folder, it opens on a generated
# demo savegame in demo/ instead.
set -euo pipefail
here=$PWD
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/deps.sh cmake ninja-build g++ libgtest-dev qt6-base-dev fonts-liberation2 libcli11-dev nlohmann-json3-dev
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zarnok-editor make-savegame -j "$(nproc 2>/dev/null || echo 2)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: the editor needs a desktop session (DISPLAY or WAYLAND_DISPLAY)." >&2
  exit 1
fi

if [ -f "$here/editme.dod" ]; then
  cd "$here"
else
  mkdir -p "$root/demo"
  if [ ! -f "$root/demo/editme.dod" ]; then
    "$root/build/make-savegame" --seed 1 "$root/demo/editme.dod" >/dev/null
  fi
  echo "No editme.dod in $here: opening the editor on a generated demo savegame in $root/demo/"
  cd "$root/demo"
fi
# Named, the savegame is loaded as the window opens.
exec "$root/build/app/zarnok-editor" editme.dod
