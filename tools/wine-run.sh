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

# Now and then, mostly on a loaded machine, Wine fails to start a program at
# all: the client is turned away by a wineserver that is shutting down ("wine
# client error:0: ... Connection reset by peer"), or wine ends at once without
# a word. Neither reached the program, so start it again; every other outcome
# is the program's own. Output is passed through as it comes and kept to tell.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
for attempt in 1 2 3; do
    started=$(date +%s%N)
    set +e
    {
        { wine "$@" | tee "$output"; exit "${PIPESTATUS[0]}"; } 2>&1 1>&3 3>&- | tee "$errors" >&2
        status=${PIPESTATUS[0]}
    } 3>&1
    set -e
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    [ "$status" -eq 0 ] && break
    [ "$elapsed_ms" -lt 1000 ] || break
    if ! grep -q '^wine client error:0:' "$errors" && { [ -s "$output" ] || [ -s "$errors" ]; }; then
        break
    fi
    [ "$attempt" -lt 3 ] && echo "wine-run.sh: wine did not start $1 (exit code $status); starting it again" >&2
done
exit "$status"
