#!/usr/bin/env bash
# Starts parallax.exe from the run folder under Wine. On a desktop it runs
# until the user closes it. Without DISPLAY it runs on a virtual display for a
# few seconds after its window appears, saves a screenshot to the run folder
# and ends the program.
#   run-demo.sh BUILD_DIR
set -euo pipefail
build=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
run="$build/run"
prefix="$build/wineprefix"

if [ -n "${DISPLAY:-}" ]; then
    cd "$run"
    exec "$here/wine-run.sh" "$prefix" ./parallax.exe
fi

source "$here/virtual-display.sh"
start_virtual_display "$prefix"
cd "$run"
"$here/wine-run.sh" "$prefix" ./parallax.exe &
program=$!
# A first start on a new Wine server takes a few seconds, more on a busy
# machine: wait for the window, then give the scene time to come up.
window=
for _ in $(seq 600); do
    window=$(xdotool search --name '^main$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
sleep "${PARALLAX_SCREENSHOT_DELAY:-3}"
import -window root "$run/screenshot.png"
echo "Screenshot saved to $run/screenshot.png"
if [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" key Escape || true
fi
for _ in $(seq 50); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
