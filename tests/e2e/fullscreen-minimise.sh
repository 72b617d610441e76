#!/usr/bin/env bash
# A fullscreen window that is minimised (as the platform minimises a
# fullscreen device's window that loses the activation) comes back fullscreen
# when it is activated again: it covers the screen and draws frames, the
# scene's colour is in its top corners, and Alt+Enter then takes it back to
# its place in the window. Esc ends the program with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
source "$(dirname "$0")/lifecycle-common.sh"
lifecycle_init "$@"

e2e_start_with_resets
windowed=$(e2e_client_geometry)

e2e_alt_enter
lifecycle_wait_fullscreen
lifecycle_expect_shown 'fullscreen'

for round in 1 2; do
    e2e_note "minimise while fullscreen ($round)"
    xdotool windowminimize "$E2E_WINDOW"
    e2e_wait_until 10 'the window to be iconic' e2e_window_state_is Iconic
    sleep 0.5
    presents=$(e2e_presents)

    e2e_note "restore ($round)"
    xdotool windowactivate "$E2E_WINDOW"
    e2e_wait_until 10 'the window to be restored' e2e_window_state_is Normal
    lifecycle_wait_fullscreen
    e2e_wait_presents_after $((presents + 30))
    lifecycle_expect_shown "restored while fullscreen ($round)"
    e2e_wait_scene
    e2e_check "the client area covers the screen ($(e2e_client_geometry))" \
        test "$(e2e_client_geometry)" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT"
    e2e_screenshot "restored-fullscreen-$round" >/dev/null
    lifecycle_expect_no_box "after the restore ($round)"
done

e2e_alt_enter
lifecycle_wait_client_near "$windowed"
lifecycle_expect_shown 'back in the window'
e2e_wait_scene
e2e_expect_back_buffer 512 512 1

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
