#!/usr/bin/env bash
# Alt+Enter round trips at full pace: the next Alt+Enter comes as soon as the
# window covers the screen, or stands in its place again. Every press is
# checked: after each the window has the state it asked for, is not
# minimised, keeps the activation and goes on drawing. Forty round trips cost
# two resets each, with no message box, the window comes back to its place
# every time; so do bursts of presses that come faster than the switches.
# Esc then ends the program with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
source "$(dirname "$0")/lifecycle-common.sh"
lifecycle_init "$@"

round_trips=40

e2e_start_with_resets
windowed=$(e2e_client_geometry)
e2e_note "client area at $windowed"

for trip in $(seq "$round_trips"); do
    e2e_alt_enter
    lifecycle_wait_fullscreen
    lifecycle_expect_shown "fullscreen in round trip $trip"
    e2e_alt_enter
    lifecycle_wait_client_near "$windowed"
    lifecycle_expect_shown "back in the window in round trip $trip"
    lifecycle_expect_no_box "after round trip $trip"
done
e2e_note "ok: $round_trips round trips, each back at $windowed"

# Bursts of five presses, each coming before the last switch is done: every
# press counts, so each burst ends in the other state, and the window comes
# back at its own size and place, not at one the window manager passes
# through on its way back.
bursts=3
e2e_focus
for burst in $(seq "$bursts"); do
    for press in 1 2 3 4 5; do
        xdotool keydown alt key Return key shift keyup alt
        sleep 0.03
    done
    lifecycle_wait_fullscreen
    lifecycle_expect_shown "fullscreen after burst $burst"
    for press in 1 2 3 4 5; do
        xdotool keydown alt key Return key shift keyup alt
        sleep 0.03
    done
    lifecycle_wait_client_near "$windowed"
    lifecycle_expect_shown "back in the window after burst $burst"
done
e2e_note "ok: $bursts pairs of bursts of five presses, each back at $windowed"

# The last reset is done and frames go on: exactly one reset per press.
e2e_expect_resets $((2 * round_trips + 10 * bursts))
e2e_expect_back_buffer 512 512 1
e2e_wait_scene
e2e_check 'no message box or other window of the program' dialog_only_main_window
e2e_check 'no error of the device was traced' bash -c "! grep -qaE 'err:(d3d|system)' '$E2E_LOG'"

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
