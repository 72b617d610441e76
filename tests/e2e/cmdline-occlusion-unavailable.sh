#!/usr/bin/env bash
# --technique occlusion on a device without pixel shader 3.0 (Wine told so by
# the value MaxShaderModelPS = 2 of HKCU\Software\Wine\Direct3D, set in the
# tests' own prefix for this run and taken away again at its end): the
# program says on its standard error that the device does not run the
# occlusion pass and shows parallax mapping instead, until Esc ends it with
# 0; the benchmark with that technique says it does not run and ends with 4.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cmdline-common.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"

demo_cap_shader_model MaxShaderModelPS 2

message='--technique occlusion: this device does not run the occlusion pass'
cmdline_start "$E2E_DEBUG_FRAMES" --technique occlusion
e2e_wait_window
e2e_wait_scene
e2e_check 'the message says the device does not run the pass' grep -qaF -- "$message" "$CMDLINE_ERRORS"
e2e_check 'and that parallax mapping is shown instead' \
    grep -qaF 'The program shows parallax mapping instead.' "$CMDLINE_ERRORS"
e2e_check 'no box came up' bash -c '! xdotool search --onlyvisible --name "^main\$" | grep -qv "^$1\$"' _ "$E2E_WINDOW"
e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_wait_wineserver_gone

cmdline_start "$E2E_DEBUG_FRAMES" -b -bw 0 -bfs 5 --technique occlusion
e2e_wait_exit 60
e2e_check 'the benchmark ends with 4' test "$E2E_EXIT_CODE" -eq 4
e2e_check 'and says it does not run' grep -qaF 'The benchmark does not run.' "$CMDLINE_ERRORS"
e2e_check 'with no summary' test ! -s "$CMDLINE_OUTPUT"
e2e_finish
