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

# The first program of a Wine session starts Wine's service processes, which
# inherit its standard output and error and keep them open for as long as the
# session lasts. A caller that reads them to the end (ctest, a pipe) would
# wait for the whole session, so by default the program writes into files
# that are passed on when it ends. Scripts that follow the output while the
# program runs ask for PARALLAX_WINE_OUTPUT=stream.
if [ "${PARALLAX_WINE_OUTPUT:-}" = stream ]; then
    exec wine "$@"
fi
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
status=0
wine "$@" >"$output" 2>"$errors" || status=$?
cat "$output"
cat "$errors" >&2
exit "$status"
