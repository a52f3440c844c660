#!/bin/sh
# The Windows start-up program under Wine, for bench/startup: passes "--bare"
# and "--plain" on, so every variant starts the same way; $WINE names the
# loader (the 64-bit one where it is not the default). "--reference" runs
# $ZARNOK_OLD_STARTUP instead, another build to compare with.
if [ "${1:-}" = --reference ]; then exec "${WINE:-wine}" "$ZARNOK_OLD_STARTUP"; fi
exec "${WINE:-wine}" "$ZARNOK_WIN32_STARTUP" "$@"
