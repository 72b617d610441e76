#!/usr/bin/env bash
# Minimising pauses the loop: no frame is presented while the window is
# iconic. Restoring resumes the frames without a reset (the client size is
# unchanged).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start
e2e_wait_window
e2e_wait_scene

e2e_note 'minimise'
xdotool windowminimize "$E2E_WINDOW"
e2e_wait_until 10 'the window to be iconic' e2e_window_state_is Iconic
# Give the program time to take the message, then watch for presents.
sleep 0.5
presents_when_iconic=$(e2e_presents)
sleep 1.5
e2e_check "no frame is presented while iconic ($presents_when_iconic, then $(e2e_presents))" \
    test "$(e2e_presents)" -eq "$presents_when_iconic"

e2e_note 'restore'
xdotool windowactivate "$E2E_WINDOW"
e2e_wait_until 10 'the window to be restored' e2e_window_state_is Normal
e2e_wait_presents_after "$presents_when_iconic"
e2e_note "frames resumed ($(e2e_presents) presents)"
e2e_wait_client_size 512 512
e2e_wait_scene
e2e_expect_resets 0

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
