#!/usr/bin/env bash
# `make run` without a display: tools/run-demo.sh starts its own virtual
# display, runs the program, leaves a 1024x768 PNG screenshot of it in the run
# folder, ends the program and exits 0; nothing it started is left running.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

build=$(dirname "$E2E_RUN_DIR")
run_demo=$(cd "$(dirname "$E2E_WRAPPER")" && pwd)/run-demo.sh
screenshot=$E2E_RUN_DIR/screenshot.png
e2e_check 'the prefix is the build folder'"'"'s' \
    test "$(cd "$E2E_PREFIX" 2>/dev/null && pwd)" = "$(cd "$build/wineprefix" 2>/dev/null && pwd)"
rm -f "$screenshot"

# As `make run` does, from the source folder with the build folder's relative
# name; a longer wait than make run's keeps a busy machine from photographing
# the loading screen.
status=0
(cd "$(dirname "$build")" &&
    timeout 120 env -u DISPLAY PARALLAX_SCREENSHOT_DELAY=6 bash "$run_demo" "$(basename "$build")") >"$E2E_WORK/run-demo.log" 2>&1 || status=$?
cat "$E2E_WORK/run-demo.log"
e2e_check "run-demo.sh exits 0 (exit code $status)" test "$status" -eq 0
e2e_check 'the screenshot exists' test -f "$screenshot"
e2e_check "the screenshot is a 1024x768 PNG ($(identify -format '%m %wx%h' "$screenshot" 2>&1))" \
    test "$(identify -format '%m %wx%h' "$screenshot")" = "PNG 1024x768"
cp "$screenshot" "$E2E_WORK/"

# The window sits somewhere on an otherwise black screen: the screenshot holds
# more than one colour and, while the scene is the clear colour, a window's
# worth of it.
e2e_check 'the screenshot is not blank' test "$(identify -format '%k' "$screenshot")" -gt 1
if [ "$E2E_EXACT_CLEAR_COLOUR" = 1 ]; then
    scene_pixels=$(convert "$screenshot" -fill black +opaque "#$E2E_CLEAR_COLOUR" -fill white -opaque "#$E2E_CLEAR_COLOUR" \
        -format '%[fx:round(mean*w*h)]' info:)
    e2e_check "the screenshot shows the scene ($scene_pixels pixels of the clear colour)" \
        test "$scene_pixels" -ge $((256 * 256))
fi

e2e_finish
