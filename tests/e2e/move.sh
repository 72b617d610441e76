#!/usr/bin/env bash
# Dragging the window by its title bar moves it without changing the client
# size: no reset, and frames go on.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start "$E2E_DEBUG_RESETS"
e2e_wait_window
e2e_wait_scene
read -r x y width height <<<"$(e2e_client_geometry)"
read -r frame_x frame_y frame_width frame_height <<<"$(e2e_frame_geometry)"

e2e_drag $((frame_x + frame_width / 2)) $((frame_y + 8)) $((frame_x + frame_width / 2 + 120)) $((frame_y + 8 + 60))

moved() {
    local now_x now_y rest
    read -r now_x now_y rest <<<"$(e2e_client_geometry)"
    [ "$now_x" -ne "$x" ] && [ "$now_y" -ne "$y" ]
}
e2e_wait_until 10 "the window to move from $x,$y" moved
read -r new_x new_y new_width new_height <<<"$(e2e_client_geometry)"
e2e_note "client moved from $x,$y to $new_x,$new_y"
e2e_check "client size unchanged (${new_width}x${new_height})" \
    test "${new_width}x${new_height}" = "${width}x${height}"
e2e_expect_resets 0
e2e_wait_scene

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
