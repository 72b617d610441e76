#!/usr/bin/env bash
# A device that reports no vertex shaders (Wine told so by the value
# MaxShaderModelVS = 0 of HKCU\Software\Wine\Direct3D, set in the tests' own
# prefix for this run and taken away again at its end) offers software
# vertex processing only. The device check accepts it and the effect loads,
# but the technique's shaders cannot be made on it: one "ERROR" box names
# the effect and the cause, and the program runs on with the ground and the
# text, without the teapot, until Esc ends it with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"

demo_cap_shader_model MaxShaderModelVS 0

e2e_start
demo_answer_box ERROR box-technique
e2e_check 'the box names the effect and why it cannot be used' \
    grep -qaF 'The effect file \"hlsl.fx\" cannot be used on this device:\n' "$E2E_LOG"
e2e_check 'the box names the technique that does not validate' \
    grep -qaF 'its technique \"TShader\" does not validate' "$E2E_LOG"
e2e_check 'the box names the missing vertex shaders' \
    grep -qaF 'The device runs vertex shaders 0.0' "$E2E_LOG"
e2e_wait_window
e2e_wait_scene
sleep 1
demo_expect_scene_without_teapot without-vertex-shaders
shot=$E2E_SHOT
band=$(demo_crop "$shot" technique 0 492 400 20)
e2e_check "the bottom line is the long one that says why ($(demo_yellow "$band") yellow pixels)" \
    test "$(demo_yellow "$band")" -gt 200
e2e_check 'no other box is shown' bash -c '! xdotool search --onlyvisible --name "^ERROR\$" | grep -q .'

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
