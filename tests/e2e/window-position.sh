#!/usr/bin/env bash
# The window stays where the user put it. Dragged by its title bar (the
# window manager moves the frame; Wine sends no sizing loop), it comes back
# to that place after Alt+Enter twice, and again after F2 and OK in the
# "Direct3D Settings" dialog rebuilt the device, without a reset for the move.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
source "$(dirname "$0")/lifecycle-common.sh"
lifecycle_init "$@"

e2e_start_with_resets
read -r x y width height <<<"$(e2e_client_geometry)"
read -r frame_x frame_y frame_width frame_height <<<"$(e2e_frame_geometry)"

e2e_drag $((frame_x + frame_width / 2)) $((frame_y + 8)) $((frame_x + frame_width / 2 + 150)) $((frame_y + 8 + 90))
moved() {
    local now_x now_y rest
    read -r now_x now_y rest <<<"$(e2e_client_geometry)"
    [ "$now_x" -ge $((x + 100)) ] && [ "$now_y" -ge $((y + 60)) ]
}
e2e_wait_until 10 "the window to move from $x,$y" moved
sleep 0.5
placed=$(e2e_client_geometry)
e2e_note "client moved from $x $y to $placed"
e2e_expect_resets 0

e2e_note 'Alt+Enter twice'
e2e_alt_enter
lifecycle_wait_fullscreen
e2e_alt_enter
lifecycle_wait_client_near "$placed"
e2e_expect_resets 2
sleep 1
e2e_check "the window stands where it was put ($(e2e_client_geometry), put at $placed)" \
    lifecycle_client_near $placed
e2e_wait_scene

e2e_note 'F2 and OK'
creations=$(dialog_creations)
dialog_open_by_f2
dialog_press Return
dialog_wait_closed
e2e_wait_until 20 "a new device after OK" e2e_count_above "$DIALOG_CREATED" "$creations"
sleep 1
e2e_check "the window stands where it was put after the rebuild ($(e2e_client_geometry), put at $placed)" \
    lifecycle_client_near $placed
e2e_wait_scene
e2e_check 'no message box or other window of the program' dialog_only_main_window

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
