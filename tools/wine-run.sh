#!/usr/bin/env bash
# Runs a Windows executable under Wine with the build tree's own prefix.
#   wine-run.sh PREFIX_DIR program.exe [args...]
# The prefix is made on first use (wineboot -i, crash dialog off), under a
# lock, so parallel test runs never race to create it. Every call runs with a
# display: the caller's DISPLAY, or a private Xvfb when there is none, because
# a wineserver started without one leaves Direct3D unable to create devices.
set -euo pipefail

prefix=$1
shift

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko installer dialogs, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24 -noreset" "$0" "$prefix" "$@"
fi

if [ ! -f "$prefix/.parallax-ready" ]; then
    mkdir -p "$prefix"
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/.parallax-ready" ]; then
        wineboot -i >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.parallax-ready"
    fi
    flock -u 9
    exec 9>&-
fi

# A client that starts just as the previous wineserver shuts down is turned
# away ("wine client error:0: ... Connection reset by peer") before the program
# runs at all. Start it again then; any other outcome is the program's.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
    started=$(date +%s%N)
    set +e
    { wine "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2; status=${PIPESTATUS[0]}; } 3>&1
    set -e
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    if [ "$status" -eq 0 ] || [ "$elapsed_ms" -gt 2000 ] ||
        ! grep -q '^wine client error:0:' "$errors"; then
        break
    fi
done
exit "$status"
