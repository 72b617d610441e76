#!/usr/bin/env bash
# The loading message: "Loading... Please wait" stands centred in the window
# from start-up until the first frame covers it, and no background paint
# wipes it on the way. Loading is made long enough to watch with a height
# map of 4096 by 4096 pixels in a copy of the run folder (the program itself
# is unchanged). A capture taken during loading is kept as
# artefacts/loading.png of the build.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

copy=$E2E_WORK/run-slow
rm -rf "$copy"
mkdir -p "$copy"
cp -a "$E2E_RUN_DIR"/. "$copy"/
rm -f "$copy/screenshot.png"
convert -size 4096x4096 gradient:white-gray40 -type TrueColor BMP3:"$copy/height.bmp"
E2E_RUN_DIR=$copy
e2e_note "running from $copy with a 4096x4096 height.bmp"

# The dark pixels (text) in a band across the middle of the window, and
# whether the window's top left shows the scene.
dark_in_middle() {
    local x y width height
    read -r x y width height <<<"$(e2e_geometry "$E2E_WINDOW")"
    convert "$1" -crop "${width}x60+${x}+$((y + height / 2 - 30))" +repage \
        -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}

e2e_start
e2e_wait_window
text_seen=0
wiped=0
scene=0
captures=0
deadline=$((SECONDS + 90))
while [ "$SECONDS" -lt "$deadline" ]; do
    e2e_program_running || e2e_fail "parallax.exe ended during loading"
    captures=$((captures + 1))
    shot=$(e2e_screenshot "loading-$captures")
    if e2e_scene_shown; then
        scene=1
        break
    fi
    dark=$(dark_in_middle "$shot")
    if [ "$dark" -gt 100 ]; then
        if [ "$text_seen" = 0 ]; then
            cp "$shot" "$E2E_WORK/loading.png"
        fi
        text_seen=1
    elif [ "$text_seen" = 1 ]; then
        wiped=$captures
    fi
    e2e_note "capture $captures: $dark dark pixels in the middle"
done
e2e_check "the first frame came (after $captures captures)" test "$scene" = 1
e2e_check 'a capture during loading shows the loading text' test "$text_seen" = 1
e2e_check "the text stays until the first frame (capture $wiped shows the bare window)" test "$wiped" = 0
artefacts=${E2E_ARTEFACTS_DIR:-$(dirname "$(dirname "$E2E_WORK")")}
cp "$E2E_WORK/loading.png" "$artefacts/loading.png"
e2e_note "capture saved as $artefacts/loading.png"

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
