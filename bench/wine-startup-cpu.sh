#!/bin/sh
# The Windows start-up program under Wine, for bench/startup, noting beside
# each run what it cost: the Wine server's CPU ticks over the run (read from
# /proc, 1/100 s each), the process's own CPU time and its time to the first
# frame, one line "VARIANT TICKS CPU_MS ELAPSED_MS" in $ZARNOK_CPU_LOG.
#   editor / --bare W H  $ZARNOK_WIN32_STARTUP (the bare window: the floor)
#   --reference          $ZARNOK_OLD_STARTUP, another build to compare with
# The server is the one serving $WINEPREFIX; $WINE runs the program.
wine=${WINE:-wine}
server=${ZARNOK_SERVER_PID:-}
if [ -z "$server" ]; then
  for p in $(pgrep -x 'wineserver(64)?' 2>/dev/null || pgrep wineserver); do
    tr '\0' '\n' </proc/"$p"/environ 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && server=$p
  done
fi
ticks() { awk '{print $14 + $15}' /proc/"$server"/stat 2>/dev/null || echo 0; }
before=$(ticks)
case "${1:-}" in
  --reference) variant=reference; out=$("$wine" "$ZARNOK_OLD_STARTUP") ;;
  --bare) variant=bare; out=$("$wine" "$ZARNOK_WIN32_STARTUP" "$@") ;;
  *) variant=editor; out=$("$wine" "$ZARNOK_WIN32_STARTUP") ;;
esac
status=$?
# What the server does as the process ends counts too.
sleep 0.3
out=$(printf '%s\n' "$out" | tr -d '\r')
field() { printf '%s\n' "$out" | awk -v k="$1" '$1 == k {print $2}'; }
echo "$variant $(($(ticks) - before)) $(field cpu_ms) $(field elapsed_ms)" >>"${ZARNOK_CPU_LOG:-/dev/null}"
printf '%s\n' "$out"
exit $status
