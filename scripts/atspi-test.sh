#!/usr/bin/env bash
# The Linux editor as a screen reader meets it: on a virtual display with a
# session bus and the accessibility bus, the editor's Qt bridge always on,
# one flow read back through AT-SPI (tests/atspi_flow.py), and the Qt tests
# that need a live bridge. Where the bus cannot start, it says why and
# skips; the checks through Qt's own interface run offscreen anyway.
# Usage: scripts/atspi-test.sh [BUILD_DIR]   (a build with -DZARNOK_QT=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bash scripts/deps.sh at-spi2-core dbus libglib2.0-bin python3-pyatspi xvfb xauth
for f in "$build/app/zarnok-editor" "$build/make-savegame" "$build/tests/qt_tests"; do
  [ -x "$f" ] || { echo "no $f: build with -DZARNOK_QT=ON first" >&2; exit 1; }
done
launcher=/usr/libexec/at-spi-bus-launcher
[ -x "$launcher" ] || { echo "SKIP: no $launcher"; exit 0; }

# The system's Python, which the system's binding is installed for.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=0
timeout 300 xvfb-run -a -s "-screen 0 1024x768x24" dbus-run-session -- bash -c '
  set -u
  "$1" --launch-immediately >/dev/null 2>&1 &
  bus=$!
  # The bus is up once it has put its address on the session bus.
  for _ in $(seq 50); do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && break
    sleep 0.2
  done
  status=0
  "$3" tests/atspi_flow.py "$2/app/zarnok-editor" "$2/make-savegame" || status=$?
  if [ $status -eq 77 ]; then
    echo "SKIP: the AT-SPI flow could not reach the accessibility bus (see above)"
    status=0
  elif [ $status -eq 0 ]; then
    "$2/tests/qt_tests" --gtest_brief=1 --gtest_filter="QtWindow.AListTellsScreenReadersOfEachNewCurrentItem" || status=$?
  fi
  kill $bus 2>/dev/null || true
  exit $status' _ "$launcher" "$build" "$python"
