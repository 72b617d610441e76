#!/usr/bin/env bash
# Every message box shown while the program goes fullscreen can be read and
# answered: it stands above the main window and shows on the screen.
#
# A file the rebuild loads is removed from the run folder while the program
# runs, and OK in the "Direct3D Settings" dialog with "&Fullscreen" chosen
# makes the new device. Without "hlsl.fx" the effect compiler's "ERROR" box
# comes over the fullscreen device; answered, the program goes on fullscreen
# until Esc ends it with 0. Without "t-pot.x" the rebuild fails: the program
# goes back to its window and every box that follows stands over the
# desktop; answered, the last one ends the program with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
source "$(dirname "$0")/lifecycle-common.sh"
lifecycle_init "$@"

# check_and_answer_box NAME: the box E2E_BOX stands above the main
# window and shows on the screen (a box has text and a button: its area is
# not of one colour, as a fullscreen window standing over it would be); then
# Return answers it, as a user would. On a busy machine the key may come
# before the box has the focus: it is pressed again until the box is gone.
check_and_answer_box() {
    local name=$1 box=$E2E_BOX bx by bw bh shot contrast try
    sleep 0.5
    e2e_check "$name: the box stands above the main window" lifecycle_above "$box" "$E2E_WINDOW"
    read -r bx by bw bh <<<"$(e2e_geometry "$box")"
    shot=$(e2e_screenshot "$name")
    contrast=$(convert "$shot" -crop "${bw}x${bh}+${bx}+${by}" +repage -colorspace Gray \
        -format '%[fx:round(100*standard_deviation)]' info:)
    e2e_check "$name: the box shows on the screen at ${bx},${by} ${bw}x${bh} (contrast ${contrast}%)" \
        test "$contrast" -ge 5
    for try in 1 2 3 4; do
        timeout 5 xdotool windowfocus --sync "$box" >/dev/null 2>&1 || true
        xdotool key Return
        for _ in $(seq 15); do
            e2e_box_gone "$box" && break
            sleep 0.2
        done
        e2e_box_gone "$box" && break
    done
    e2e_check "$name: the box is answered" e2e_box_gone "$box"
}

rebuild_fullscreen_without() {
    e2e_start "$E2E_DEBUG_RESETS"
    e2e_wait_window
    e2e_wait_scene
    windowed=$(e2e_client_geometry)
    rm "$E2E_RUN_DIR/$1"
    e2e_note "removed $1 from the run folder"
    dialog_open_by_f2
    dialog_click_fullscreen
    dialog_press Return
    dialog_wait_closed
}

e2e_note 'case: the effect fails to load while the new device is fullscreen'
e2e_use_run_copy without-effect
rebuild_fullscreen_without hlsl.fx
e2e_wait_until 30 'the box "ERROR"' e2e_box_shown ERROR
e2e_check 'the box comes over the fullscreen device' lifecycle_covers_screen
check_and_answer_box effect-box
e2e_wait_scene
e2e_check 'the program goes on fullscreen' lifecycle_covers_screen
e2e_check 'no other box or window of the program' dialog_only_main_window
e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0 after the effect box' test "$E2E_EXIT_CODE" -eq 0
e2e_expect_nothing_left

e2e_note 'case: the rebuild to fullscreen fails for a missing mesh'
e2e_use_run_copy without-mesh
rebuild_fullscreen_without t-pot.x
box_or_exit() {
    e2e_box_shown main || e2e_program_ended
}
boxes=0
while true; do
    e2e_wait_until 30 'a message box or the end of the program' box_or_exit
    e2e_box_shown main || break
    boxes=$((boxes + 1))
    e2e_check "box $boxes: the window is back in its place ($(e2e_client_geometry), before $windowed)" \
        lifecycle_client_near $windowed
    check_and_answer_box "mesh-box-$boxes"
    # A reference-device offer may come before the fatal message.
    [ "$boxes" -le 2 ] || e2e_fail 'more boxes than an offer of the reference device and a fatal message'
done
e2e_check "a fatal message was shown ($boxes box(es))" test "$boxes" -ge 1
e2e_wait_exit
e2e_check 'exit code is 0 after the fatal message' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
