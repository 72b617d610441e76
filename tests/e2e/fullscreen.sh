#!/usr/bin/env bash
# Alt+Enter switches to fullscreen presentation in the screen's mode
# (1024x768, no frame, no menu) with one reset, and a second Alt+Enter
# returns to the 512x512 window with its frame and menu.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start "$E2E_DEBUG_RESETS"
e2e_wait_window
e2e_wait_scene
read -r window_x window_y window_width window_height <<<"$(e2e_geometry "$E2E_WINDOW")"

covers_screen() {
    [ "$(e2e_geometry "$E2E_WINDOW")" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT" ] &&
        [ "$(e2e_client_geometry)" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT" ]
}

e2e_note 'Alt+Enter to fullscreen'
e2e_alt_enter
e2e_wait_until 20 "the window to cover the screen" covers_screen
e2e_expect_resets 1
e2e_expect_back_buffer "$E2E_SCREEN_WIDTH" "$E2E_SCREEN_HEIGHT" 0
e2e_wait_scene
cp "$E2E_WORK/scene.png" "$E2E_WORK/fullscreen.png"
e2e_check 'the window keeps its title' test -n "$(e2e_find_window)"

e2e_note 'Alt+Enter back to the window'
e2e_alt_enter
e2e_wait_client_size 512 512
e2e_expect_resets 2
e2e_expect_back_buffer 512 512 1
e2e_check "the window has its former place and menu bar again ($(e2e_geometry "$E2E_WINDOW"))" \
    test "$(e2e_geometry "$E2E_WINDOW")" = "$window_x $window_y $window_width $window_height"
e2e_wait_scene

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
