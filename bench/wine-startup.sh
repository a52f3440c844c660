#!/bin/sh
# The Windows start-up program under Wine, for bench/startup: passes "--bare"
# on, so the editor and the bare window start the same way.
exec wine "$ZARNOK_WIN32_STARTUP" "$@"
