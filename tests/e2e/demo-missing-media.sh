#!/usr/bin/env bash
# Missing media. Without "t-pot.x" the load fails as a file found nowhere,
# which no other device can help with: one fatal box ("Could not load
# required media."), no offer of the reference device, and the program ends
# with 0 after a single device creation. Without
# "hlsl.fx" one "ERROR" box appears, and after it the program runs on showing
# the ground and the text without the teapot, until Esc ends it with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"
run_dir=$E2E_RUN_DIR

demo_use_copy_without t-pot.x
e2e_start
e2e_wait_window
demo_answer_box main box-missing-media
e2e_check 'the load failure is traced as a file not found' \
    grep -qaF 'Load Object (hr=' "$E2E_LOG"
e2e_check 'the trace names the file-not-found code' grep -qaF '(0x80070002)' "$E2E_LOG"
# A fallback would now show a second box and wait for it.
e2e_wait_exit
e2e_check 'exit code is 0 without t-pot.x' test "$E2E_EXIT_CODE" -eq 0
e2e_check "one device creation, none on the reference rasterizer ($(e2e_count 'd3d9_CreateDevice iface'))" \
    test "$(e2e_count 'd3d9_CreateDevice iface')" -eq 1
e2e_expect_nothing_left

E2E_RUN_DIR=$run_dir
demo_use_copy_without hlsl.fx
e2e_start
demo_answer_box ERROR box-effect
e2e_wait_window
e2e_wait_scene
sleep 1
demo_expect_scene_without_teapot without-effect
shot=$E2E_SHOT
band=$(demo_crop "$shot" technique 0 492 256 20)
e2e_check "the overlay is drawn ($(demo_yellow "$band") yellow pixels)" \
    test "$(demo_yellow "$band")" -gt 50
e2e_check 'no other box is shown' bash -c '! xdotool search --onlyvisible --name "^ERROR\$" | grep -q .'
e2e_check 'the program still runs' e2e_program_running

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0 without hlsl.fx' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
