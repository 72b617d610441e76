#!/usr/bin/env bash
# `make run` without a display: tools/run-demo.sh starts its own virtual
# display, runs the program from the run folder whatever the caller's folder,
# saves a PNG of the program's window (frame included), ends the program and
# exits 0. With t-pot.x missing it exits 1 and names the file. The launcher in
# the run folder starts the program from another folder. The tests' own
# prefix and work folder are used throughout: the user's prefix and
# build/run/screenshot.png are never touched.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

build=$(dirname "$E2E_RUN_DIR")
run_demo=$(cd "$(dirname "$E2E_WRAPPER")" && pwd)/run-demo.sh
user_screenshot=$E2E_RUN_DIR/screenshot.png
user_before=$(stat -c '%Y %s' "$user_screenshot" 2>/dev/null || echo none)
screenshot=$E2E_WORK/screenshot.png

# run_demo BUILD_DIR LOG: run-demo.sh as `make run` calls it, from /, with the
# tests' prefix; prints its exit code.
run_demo() {
    local status=0
    (cd / && timeout 180 env -u DISPLAY PARALLAX_RUN_PREFIX="$E2E_PREFIX" PARALLAX_SCREENSHOT="$screenshot" \
        PARALLAX_RUN_LOG="$E2E_WORK/run-demo-program.log" PARALLAX_SCREENSHOT_DELAY=6 \
        bash "$run_demo" "$1") >"$2" 2>&1 || status=$?
    echo "$status"
}

status=$(run_demo "$build" "$E2E_WORK/run-demo.log")
cat "$E2E_WORK/run-demo.log"
e2e_check "run-demo.sh exits 0 (exit code $status)" test "$status" -eq 0
e2e_check 'the screenshot exists' test -f "$screenshot"
size=$(identify -format '%m %w %h' "$screenshot" 2>&1)
read -r format width height <<<"$size"
e2e_check "the screenshot is a PNG of the window with its frame, 512x512 client area ($size)" \
    test "$format" = PNG -a "$width" -ge 512 -a "$width" -lt 560 -a "$height" -ge 532 -a "$height" -lt 620
if [ "$E2E_EXACT_CLEAR_COLOUR" = 1 ]; then
    scene_pixels=$(convert "$screenshot" -fill black +opaque "#$E2E_CLEAR_COLOUR" -fill white -opaque "#$E2E_CLEAR_COLOUR" \
        -format '%[fx:round(mean*w*h)]' info:)
    e2e_check "the screenshot shows the scene ($scene_pixels pixels of the clear colour)" \
        test "$scene_pixels" -ge $((256 * 256))
fi
e2e_expect_nothing_left

# Without t-pot.x: exit 1, with what it saw and the missing file's name.
broken=$E2E_WORK/build-without-t-pot
rm -rf "$broken"
mkdir -p "$broken/run"
cp -a "$E2E_RUN_DIR"/. "$broken/run"/
rm -f "$broken/run/t-pot.x" "$broken/run/screenshot.png"
status=$(run_demo "$broken" "$E2E_WORK/run-demo-without-t-pot.log")
cat "$E2E_WORK/run-demo-without-t-pot.log"
e2e_check "without t-pot.x run-demo.sh exits 1 (exit code $status)" test "$status" -eq 1
e2e_check 'it says what it saw' grep -q 'FAILED: a window other than the main window came up' "$E2E_WORK/run-demo-without-t-pot.log"
e2e_check 'it names t-pot.x and the folder searched' \
    grep -q 't-pot.x\\" was not found; searched: .*build-without-t-pot' "$E2E_WORK/run-demo-without-t-pot.log"
e2e_expect_nothing_left

# The launcher starts the program in its folder from anywhere.
(
    set +e +o pipefail
    cd /
    export PARALLAX_WINE_OUTPUT=stream WINEDEBUG=-all
    sh "$E2E_RUN_DIR/parallax.sh" >/dev/null 2>&1
) &
E2E_PROGRAM_PID=$!
e2e_wait_window 60
e2e_wait_scene 30
e2e_note "ok: parallax.sh started from / shows the scene"
e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0

e2e_check "build/run/screenshot.png is untouched ($user_before)" \
    test "$(stat -c '%Y %s' "$user_screenshot" 2>/dev/null || echo none)" = "$user_before"
e2e_finish
