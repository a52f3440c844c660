#!/bin/sh
# The Windows start-up program under Wine, for bench/startup: passes "--bare"
# and "--plain" on, so every variant starts the same way; $WINE names the
# loader (the 64-bit one where it is not the default).
exec "${WINE:-wine}" "$ZARNOK_WIN32_STARTUP" "$@"
