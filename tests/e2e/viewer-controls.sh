#!/usr/bin/env bash
# The viewer's controls on the real program: a drag with the left button
# turns the view as the arrows do and ends cleanly outside the window, the
# wheel moves the eye as X and Z do, F12 writes a PNG of the window's size
# into the working folder (and a folder that cannot be written costs a trace
# line, no box), F1 shows the help overlay, ] deepens the relief (the picture
# and the overlay's value change) and the value stays through a rebuild by
# the settings dialog (F2, OK). Runs in a copy of the run folder; the
# capture of the help is kept as artefacts/help.png of the build.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
source "$(dirname "$0")/dialog-common.sh"
e2e_init "$@"

# first_scene_row FILE X: the first row from the top of the client area's
# column X that is not the clear colour (512 when there is none).
first_scene_row() {
    local cx cy cw ch
    read -r cx cy cw ch <<<"$(e2e_client_geometry)"
    convert "$1" -crop "1x${ch}+$((cx + $2))+${cy}" +repage -depth 8 txt:- |
        awk -v clear="#$E2E_CLEAR_COLOUR" 'NR > 1 && !found && toupper($3) != clear {
            split($1, at, "[,:]"); row = at[2]; found = 1 }
            END { print found ? row : 512 }'
}

# The horizon: where the ground begins at the left edge, which the teapot
# never covers.
horizon() {
    first_scene_row "$1" 4
}

# teapot_pixels FILE: pixels that are not the sky in the band above the
# horizon where the teapot stands.
teapot_pixels() {
    local band
    band=$(demo_crop "$1" "$(basename "$1" .png)-band" 96 120 320 80)
    echo $((25600 - $(demo_clear "$band")))
}

# drag DX DY: the left button held at the middle of the client area while the
# pointer moves by DX, DY in ten steps.
drag() {
    local client step
    client=$(e2e_client_window)
    e2e_focus
    xdotool mousemove --window "$client" 256 256 sleep 0.2 mousedown 1 sleep 0.2
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove_relative -- $(($1 / 10)) $(($2 / 10)) sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
    sleep 0.3
}

# yellow_mask FILE NAME X Y W H: the overlay's yellow in a part of the client
# area, as a black and white picture.
yellow_mask() {
    local crop
    crop=$(demo_crop "$1" "$2-crop" "$3" "$4" "$5" "$6")
    convert "$crop" -fuzz 6% -fill white -opaque '#FFFF00' -fill black +opaque white \
        "$E2E_WORK/$2.png"
    echo "$E2E_WORK/$2.png"
}

e2e_use_run_copy viewer
e2e_start
e2e_wait_window
e2e_wait_scene
sleep 1

# ---- the wheel moves the eye as X and Z do ------------------------------------
client=$(e2e_client_window)
e2e_focus
near0=$(teapot_pixels "$(e2e_screenshot wheel-before)")
xdotool mousemove --window "$client" 256 256 click --repeat 3 --delay 100 4
sleep 0.4
near1=$(teapot_pixels "$(e2e_screenshot wheel-towards)")
xdotool keydown x
sleep 0.4
xdotool keyup x
sleep 0.3
near2=$(teapot_pixels "$(e2e_screenshot key-towards)")
xdotool click --repeat 6 --delay 100 5
sleep 0.4
near3=$(teapot_pixels "$(e2e_screenshot wheel-away)")
e2e_note "teapot pixels: $near0, wheel towards $near1, X $near2, wheel away $near3"
e2e_check "the wheel turned away from the user brings the teapot nearer ($near0, $near1)" \
    test "$near1" -gt $((near0 + 500))
e2e_check "X then brings it nearer still ($near1, $near2)" test "$near2" -gt $((near1 + 500))
e2e_check "the wheel turned towards the user moves it away ($near2, $near3)" \
    test "$near3" -lt $((near2 - 500))

# ---- a drag turns the view as the arrows do --------------------------------
# Down raises the eye over the ground, and the horizon climbs the picture;
# a drag down does the same (the scene follows the pointer).
start=$(e2e_screenshot drag-start)
drag 0 30
dragged=$(e2e_screenshot drag-down)
e2e_focus
xdotool keydown Down
sleep 0.3
xdotool keyup Down
sleep 0.3
arrowed=$(e2e_screenshot arrow-down)
h0=$(horizon "$start")
h1=$(horizon "$dragged")
h2=$(horizon "$arrowed")
e2e_note "horizon at row $h0, after the drag down $h1, after Down $h2"
e2e_check "a drag down moves the horizon up, as Down does (rows $h0, $h1)" test "$h1" -lt $((h0 - 5))
e2e_check "Down then moves it further the same way (rows $h1, $h2)" test "$h2" -lt $((h1 - 5))
# And back: a drag up lowers it again.
drag 0 -30
h3=$(horizon "$(e2e_screenshot drag-up)")
e2e_check "a drag up moves the horizon down again (rows $h2, $h3)" test "$h3" -gt $((h2 + 5))

ground_before=$(demo_crop "$arrowed" ground-before 0 330 120 110)
drag -60 0
ground_after=$(demo_crop "$(e2e_screenshot drag-left)" ground-after 0 330 120 110)
e2e_check "a drag to the side turns the ground ($(demo_differing "$ground_before" "$ground_after") pixels differ)" \
    test "$(demo_differing "$ground_before" "$ground_after")" -gt 2000

# A drag that ends outside the window: the capture brings the moves beyond
# its edge, the button comes up there, and the pointer's later moves over
# the window turn nothing.
client=$(e2e_client_window)
e2e_focus
xdotool mousemove --window "$client" 256 256 sleep 0.2 mousedown 1 sleep 0.2 \
    mousemove --window "$client" 400 256 sleep 0.3
inside=$(e2e_screenshot drag-inside)
read -r cx cy cw ch <<<"$(e2e_client_geometry)"
xdotool mousemove $((cx + cw + 100)) $((cy + 256)) sleep 0.3
outside=$(e2e_screenshot drag-outside)
xdotool mouseup 1 sleep 0.3
released=$(e2e_screenshot drag-released-outside)
xdotool mousemove --window "$client" 100 100 sleep 0.2 mousemove --window "$client" 400 300 \
    sleep 0.2 mousemove --window "$client" 200 400 sleep 0.3
moved=$(e2e_screenshot moved-after-drag)
left_ground() {
    demo_crop "$1" "$(basename "$1" .png)-ground" 0 330 60 110
}
e2e_check "the drag goes on beyond the window's edge ($(demo_differing "$(left_ground "$inside")" "$(left_ground "$outside")") pixels differ)" \
    test "$(demo_differing "$(left_ground "$inside")" "$(left_ground "$outside")")" -gt 1000
e2e_check "after the button came up outside, moves over the window turn nothing ($(demo_differing "$(left_ground "$released")" "$(left_ground "$moved")") pixels differ)" \
    test "$(demo_differing "$(left_ground "$released")" "$(left_ground "$moved")")" -eq 0
e2e_check 'the program still runs after the drags' e2e_program_running

# ---- F1, the help overlay, ] and a rebuild ----------------------------------
# A fresh start, the view as at start, with the occlusion pass, whose soft
# shadows darken the teapot as the relief deepens, whatever its turn.
e2e_press Escape
e2e_wait_exit
e2e_start "$E2E_DEBUG_RESETS"
e2e_wait_window
e2e_wait_scene
sleep 1
e2e_press o
sleep 0.5

# body_shadow NAME: the median over five captures, half a second (of the
# teapot's turn, half a radian) apart, of the per mille of dark pixels (under
# 30 % grey) in the middle of the teapot's body; then the five values.
body_shadow() {
    local i crop shares=()
    for i in 1 2 3 4 5; do
        crop=$(demo_crop "$(e2e_screenshot "$1-$i")" "$1-$i-body" 206 240 100 60)
        shares+=("$(convert "$crop" -colorspace Gray -threshold 30% -negate \
            -format '%[fx:round(1000 * mean)]' info:)")
        sleep 0.4
    done
    echo "$(printf '%s\n' "${shares[@]}" | sort -n | sed -n 3p) ${shares[*]}"
}

# The help stands in the upper left, nine lines; the line of the height
# scale is the sixth.
help_area() {
    demo_crop "$1" "$2" 0 0 320 160
}
scale_line() {
    yellow_mask "$1" "$2" 0 86 320 18
}
plain=$(e2e_screenshot help-hidden)
e2e_check "no help at start ($(demo_yellow "$(help_area "$plain" help-hidden-area)") yellow pixels in its place)" \
    test "$(demo_yellow "$(help_area "$plain" help-hidden-area)")" -eq 0
e2e_press F1
sleep 0.5
shown=$(e2e_screenshot help-shown)
e2e_check "F1 shows the help ($(demo_yellow "$(help_area "$shown" help-shown-area)") yellow pixels)" \
    test "$(demo_yellow "$(help_area "$shown" help-shown-area)")" -gt 2000
# The capture is kept as artefacts/help.png of the build, the window's
# client area.
artefacts=$(dirname "$E2E_GIVEN_RUN_DIR")/artefacts
mkdir -p "$artefacts"
cp "$(demo_crop "$shown" help-client 0 0 512 512)" "$artefacts/help.png"
e2e_check "the three lines stay where they were ($(demo_yellow "$(demo_crop "$shown" lines-help 0 452 256 60)") yellow pixels)" \
    test "$(demo_yellow "$(demo_crop "$shown" lines-help 0 452 256 60)")" -gt 150
# tuned NAME: what captures NAME show of the tuning, the overlay's line
# (SCALE, a mask) and the shadows on the teapot (SHADOW).
tuned() {
    SCALE=$(scale_line "$(e2e_screenshot "scale-$1")" "scale-$1")
    local shadow
    shadow=$(body_shadow "$1")
    SHADOW=${shadow%% *}
    e2e_note "$1: dark pixels on the teapot's body $SHADOW per mille (the median of ${shadow#* })"
}
tuned default
scale_default=$SCALE shadow_default=$SHADOW

e2e_focus
for press in $(seq 24); do
    xdotool key bracketright
done
sleep 0.5
tuned deepest
scale_deepest=$SCALE
e2e_check "] changes the overlay's height scale ($(demo_differing "$scale_default" "$SCALE") pixels differ)" \
    test "$(demo_differing "$scale_default" "$SCALE")" -gt 20
e2e_check "] deepens the relief: its shadows darken the teapot ($shadow_default, $SHADOW)" \
    test "$SHADOW" -gt $((shadow_default + 100))

# F2, OK: a new device and a new effect, with the value as tuned.
creations=$(dialog_creations)
presents=$(e2e_presents)
dialog_open_by_f2
dialog_press Return
dialog_wait_closed
e2e_wait_until 20 "a new device after OK" e2e_count_above "$DIALOG_CREATED" "$creations"
dialog_expect_frames_resume "$presents"
sleep 0.5
tuned rebuilt
e2e_check "after the rebuild the overlay shows the tuned value ($(demo_differing "$scale_deepest" "$SCALE") pixels differ)" \
    test "$(demo_differing "$scale_deepest" "$SCALE")" -eq 0
e2e_check "and the effect draws with it ($SHADOW, before any ] $shadow_default)" \
    test "$SHADOW" -gt $((shadow_default + 100))
e2e_press F1
sleep 0.5
hidden=$(e2e_screenshot help-hidden-again)
e2e_check "F1 hides the help again ($(demo_yellow "$(help_area "$hidden" help-hidden-again-area)") yellow pixels)" \
    test "$(demo_yellow "$(help_area "$hidden" help-hidden-again-area)")" -eq 0

# ---- F12 ------------------------------------------------------------------
shots() {
    find "$E2E_RUN_DIR" -maxdepth 1 -name 'parallax-*.png' | sort
}
shot_count_is() {
    [ "$(shots | wc -l)" -eq "$1" ]
}
e2e_press F12
e2e_wait_until 10 "a screenshot in the working folder" shot_count_is 1
first=$(shots)
e2e_check "the name holds the date and time ($(basename "$first"))" \
    grep -qE '/parallax-[0-9]{8}-[0-9]{6}\.png$' <<<"$first"
e2e_check "it is a PNG of the window's size ($(identify "$first" 2>&1))" \
    test "$(identify -format '%m %wx%h' "$first")" = 'PNG 512x512'
e2e_wait_until 5 "the trace line naming it" e2e_count_above "Screenshot: saved $(basename "$first") \(512x512\)" 0
# Two more at once: the same second gives a suffix, nothing is overwritten.
e2e_focus
xdotool key F12 sleep 0.15 key F12
e2e_wait_until 10 "three screenshots" shot_count_is 3
e2e_note "screenshots: $(shots | xargs -n1 basename | tr '\n' ' ')"
e2e_check "every name is the time's, with a suffix for a second shot in one second" \
    test "$(shots | grep -cE '/parallax-[0-9]{8}-[0-9]{6}(-[2-9])?\.png$')" -eq 3
e2e_check "the first one is kept as it was" test "$(identify -format '%m %wx%h' "$first")" = 'PNG 512x512'

# Fullscreen: the shot has the screen's size.
e2e_alt_enter
e2e_wait_until 20 "a fullscreen reset" e2e_count_above 'wined3d_device_reset windowed 0$' 0
sleep 1
e2e_press F12
e2e_wait_until 10 "a fullscreen screenshot" shot_count_is 4
newest=$(ls -t "$E2E_RUN_DIR"/parallax-*.png | head -n1)
e2e_check "fullscreen, the shot has the screen's size ($(identify "$newest" 2>&1))" \
    test "$(identify -format '%m %wx%h' "$newest")" = "PNG ${E2E_SCREEN_WIDTH}x${E2E_SCREEN_HEIGHT}"
e2e_alt_enter
e2e_wait_until 20 "the window again" e2e_count_above 'wined3d_device_reset windowed 0x1' 0
e2e_wait_client_size 512 512
sleep 1

# A working folder that cannot be written (here: gone): one trace line, no box.
rm -rf "$E2E_RUN_DIR"
e2e_press F12
e2e_wait_until 10 "the trace line of a shot that could not be written" \
    e2e_count_above 'Screenshot: parallax-[0-9-]+\.png could not be written' 0
sleep 1
e2e_check "no box for it" dialog_only_main_window
e2e_check 'the program still runs' e2e_program_running

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
