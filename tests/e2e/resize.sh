#!/usr/bin/env bash
# Maximising and restoring the window resize its client area: each change
# resets the device exactly once, to a back buffer of the new client size,
# and the scene fills the new client area.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start_with_resets
e2e_check 'no reset before the first resize' test "$(e2e_resets)" -eq 0

e2e_note 'maximise'
e2e_toggle_maximise
e2e_wait_until 20 'the client area to grow' e2e_client_size_is_not 512 512
e2e_expect_resets 1
read -r x y width height <<<"$(e2e_client_geometry)"
e2e_check "maximised client area is larger than 512x512 (${width}x${height})" \
    test "$width" -gt 512 -a "$height" -gt 512
e2e_expect_back_buffer "$width" "$height" 1
e2e_wait_scene

e2e_note 'restore'
e2e_toggle_maximise
e2e_wait_client_size 512 512
e2e_expect_resets 2
e2e_expect_back_buffer 512 512 1
e2e_wait_scene

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
