#!/usr/bin/env bash
# Starts parallax.exe in the run folder under Wine, from wherever it is
# called. On a desktop it runs until the user closes it. Without DISPLAY it
# runs on a virtual display for a few seconds after its window appears, saves
# a screenshot of the window (frame included), ends the program and exits 0;
# it exits 1, saying what it saw, when the program ended early or any window
# other than the main window (a message box) came up.
#   run-demo.sh BUILD_DIR
# PARALLAX_RUN_PREFIX    Wine prefix (default BUILD_DIR/wineprefix)
# PARALLAX_SCREENSHOT    where the screenshot goes (default BUILD_DIR/run/screenshot.png)
# PARALLAX_SCREENSHOT_DELAY  seconds between the window and the picture (default 3)
# PARALLAX_RUN_LOG       the program's debugger output (default BUILD_DIR/run-demo.log)
set -euo pipefail
build=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
run="$build/run"
prefix=$(realpath -m "${PARALLAX_RUN_PREFIX:-$build/wineprefix}")
screenshot=$(realpath -m "${PARALLAX_SCREENSHOT:-$run/screenshot.png}")
log=$(realpath -m "${PARALLAX_RUN_LOG:-$build/run-demo.log}")

[ -f "$run/parallax.exe" ] || { echo "run-demo: $run/parallax.exe does not exist; build it first (make run)" >&2; exit 1; }

if [ -n "${DISPLAY:-}" ]; then
    cd "$run"
    exec "$here/wine-run.sh" "$prefix" ./parallax.exe
fi

source "$here/virtual-display.sh"
start_virtual_display "$prefix"
cd "$run"
# The program's debugger output (its loading failures) goes to the log.
PARALLAX_WINE_OUTPUT=stream WINEDEBUG=-all,+debugstr "$here/wine-run.sh" "$prefix" ./parallax.exe >"$log" 2>&1 &
program=$!

# The program's visible top-level windows (X class parallax.exe), one per
# line: id and title.
program_windows() {
    local window
    for window in $(xdotool search --onlyvisible --class '^parallax\.exe$' 2>/dev/null); do
        echo "$window \"$(xdotool getwindowname "$window" 2>/dev/null || true)\""
    done
}

failure=
fail() {
    failure=$1
}

# The main window is the first window the program shows; the first start of a
# Wine prefix takes a few seconds, more on a busy machine.
window=
for _ in $(seq 900); do
    kill -0 "$program" 2>/dev/null || { fail "parallax.exe ended before its window appeared"; break; }
    # awk reads every line, so the listing never dies of a closed pipe.
    window=$(program_windows | awk 'NR == 1 { print $1 }')
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || [ -n "$failure" ] || fail "no window of parallax.exe appeared within 90 s"

# Then the scene has time to come up; any other window on the way (an error
# box) or an early end is a failure.
others=
if [ -z "$failure" ]; then
    deadline=$(($(date +%s%N) / 1000000 + ${PARALLAX_SCREENSHOT_DELAY:-3} * 1000))
    while [ "$(($(date +%s%N) / 1000000))" -lt "$deadline" ]; do
        others=$(program_windows | grep -v "^$window " || true)
        if [ -n "$others" ]; then
            sleep 0.5
            fail "a window other than the main window came up: $(program_windows | grep -v "^$window " | cut -d' ' -f2- | paste -sd, || true)"
            break
        fi
        kill -0 "$program" 2>/dev/null || { fail "parallax.exe ended while its window was up"; break; }
        sleep 0.2
    done
fi

mkdir -p "$(dirname "$screenshot")"
if [ -z "$failure" ]; then
    timeout 20 import -window "$window" -frame "$screenshot"
    echo "Screenshot of the window saved to $screenshot"
else
    # The whole screen shows what came up (the box and the window).
    timeout 20 import -window root "$screenshot" 2>/dev/null || true
fi

if kill -0 "$program" 2>/dev/null; then
    if [ -n "$window" ]; then
        xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
    fi
    for _ in $(seq 50); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
fi
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true

if [ -n "$failure" ]; then
    echo "make run: FAILED: $failure" >&2
    echo "  screen capture: $screenshot" >&2
    echo "  the program's debugger output ($log):" >&2
    grep -a 'OutputDebugString\|^trace:debugstr' "$log" | sed 's/^/    /' >&2 || echo "    (none)" >&2
    exit 1
fi
