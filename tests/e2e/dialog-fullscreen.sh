#!/usr/bin/env bash
# F2 while fullscreen first returns to the window (a reset to the windowed
# 512x512 back buffer, the window in its former place) and only then shows
# the "Direct3D Settings" dialog. Cancelling leaves the program windowed on
# the same device; OK from there makes the new device in the window.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
e2e_init "$@"

# The window as it was before fullscreen: same place and size, with its menu
# bar above the 512x512 client area.
in_former_window() {
    dialog_window_at "$windowed_geometry"
}

go_fullscreen() {
    local resets
    resets=$(e2e_resets)
    e2e_alt_enter
    e2e_wait_until 20 "the window to cover the screen" dialog_covers_screen
    e2e_wait_until 10 "the reset to fullscreen" e2e_count_above 'd3d9_device_Reset' "$resets"
    e2e_wait_scene
    e2e_expect_back_buffer "$E2E_SCREEN_WIDTH" "$E2E_SCREEN_HEIGHT" 0
}

e2e_start "$E2E_DEBUG_RESETS"
e2e_wait_window
e2e_wait_scene
windowed_geometry=$(e2e_geometry "$E2E_WINDOW")

e2e_note 'case: fullscreen, F2, Escape'
go_fullscreen
resets=$(e2e_resets)
e2e_press F2
dialog_wait_open
# The switch runs before the dialog opens; the window manager may place the
# window a moment after the dialog shows, while the dialog stays open.
e2e_wait_until 10 "with the dialog open, the window back at $windowed_geometry" in_former_window
e2e_check 'the dialog is still open with the window back in its place' dialog_shown
e2e_wait_until 10 "the reset to the window" e2e_count_above 'd3d9_device_Reset' "$resets"
e2e_expect_back_buffer 512 512 1
e2e_check "one reset to the window (resets $(e2e_resets), before $resets)" test "$(e2e_resets)" -eq $((resets + 1))
dialog_expect_frames_stopped
e2e_screenshot dialog-after-fullscreen >/dev/null

presents=$(e2e_presents)
dialog_press Escape
dialog_wait_closed
dialog_expect_frames_resume "$presents"
e2e_check "after Cancel the program stays windowed ($(e2e_geometry "$E2E_WINDOW"))" in_former_window
e2e_check "no reset after Cancel (resets $(e2e_resets))" test "$(e2e_resets)" -eq $((resets + 1))
e2e_check "still the first device (created $(dialog_creations), released $(dialog_releases))" \
    test "$(dialog_creations) $(dialog_releases)" = '1 0'
e2e_check 'no message box or other window of the program' dialog_only_main_window

e2e_note 'case: F2 in the window it returned to opens the dialog without a reset'
resets=$(e2e_resets)
dialog_open_by_f2
presents=$(e2e_presents)
dialog_press Escape
dialog_wait_closed
dialog_expect_frames_resume "$presents"
e2e_check "no reset for the dialog in a window (resets $(e2e_resets), before $resets)" \
    test "$(e2e_resets)" -eq "$resets"

e2e_note 'case: fullscreen, F2, OK'
go_fullscreen
dialog_open_by_f2
e2e_wait_until 10 "with the dialog open, the window back at $windowed_geometry" in_former_window
e2e_check 'the dialog is still open with the window back in its place' dialog_shown
presents=$(e2e_presents)
dialog_press Return
dialog_wait_closed
e2e_wait_until 20 "a new device after OK" e2e_count_above "$DIALOG_CREATED" 1
dialog_expect_frames_resume "$presents"
e2e_check "the device was rebuilt once (created $(dialog_creations), released $(dialog_releases))" \
    test "$(dialog_creations) $(dialog_releases)" = '2 1'
e2e_check "the new device presents in the window ($(e2e_geometry "$E2E_WINDOW"))" in_former_window
e2e_check 'no message box or other window of the program' dialog_only_main_window

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
