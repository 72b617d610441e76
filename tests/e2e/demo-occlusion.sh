#!/usr/bin/env bash
# The occlusion pass in the real program: O names "Parallax Occlusion
# Mapping" on the bottom line (a longer line than either other technique's),
# Space still flips the underlying pass while it is on, and a second O shows
# the pass that Space left behind. Wine's device runs ps_3_0, so O works here.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"

e2e_start
e2e_wait_window
e2e_wait_scene
sleep 1

parallax=$(demo_bottom_line parallax)
e2e_press o
sleep 0.5
occlusion=$(demo_bottom_line occlusion)
e2e_check "O changes the bottom line ($(demo_differing "$parallax" "$occlusion") pixels differ)" \
    test "$(demo_differing "$parallax" "$occlusion")" -gt 50
e2e_check "the occlusion line is the longer text ($(demo_yellow "$occlusion") against $(demo_yellow "$parallax") yellow pixels)" \
    test "$(demo_yellow "$occlusion")" -gt "$(( $(demo_yellow "$parallax") + 50 ))"

e2e_press space
sleep 0.5
still=$(demo_bottom_line occlusion-after-space)
e2e_check "Space leaves the occlusion line in place ($(demo_differing "$occlusion" "$still") pixels differ)" \
    test "$(demo_differing "$occlusion" "$still")" -eq 0

e2e_press o
sleep 0.5
bump=$(demo_bottom_line bump)
e2e_check "the second O shows the pass Space chose ($(demo_differing "$parallax" "$bump") pixels differ from the first line)" \
    test "$(demo_differing "$parallax" "$bump")" -gt 50
e2e_press space
sleep 0.5
again=$(demo_bottom_line parallax-again)
e2e_check "and Space brings the first line back ($(demo_differing "$parallax" "$again") pixels differ)" \
    test "$(demo_differing "$parallax" "$again")" -eq 0
e2e_check 'the program still runs' e2e_program_running

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
