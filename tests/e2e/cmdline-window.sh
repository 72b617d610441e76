#!/usr/bin/env bash
# The start options of the command line in the real program: -w 800 -h 600
# gives that client area and back buffer; --technique bump starts with the
# bottom line "SHADER Bump Mapping", the line a plain start shows after one
# Space; -f starts fullscreen in the screen's mode, and Alt+Enter returns to
# a window of the size asked for.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
source "$(dirname "$0")/cmdline-common.sh"
e2e_init "$@"

# lines_around_space BEFORE AFTER: the bottom line before and after one Space,
# into the files BEFORE_LINE and AFTER_LINE.
lines_around_space() {
    sleep 1
    BEFORE_LINE=$(demo_bottom_line "$1")
    e2e_press space
    sleep 0.5
    AFTER_LINE=$(demo_bottom_line "$2")
}

end_with_escape() {
    e2e_press Escape
    e2e_wait_exit
    e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
    e2e_wait_wineserver_gone
}

e2e_note 'a plain start: the parallax line, and the bump line after Space'
cmdline_start "$E2E_DEBUG_FRAMES"
e2e_wait_window
e2e_wait_scene
e2e_check 'a plain start has the 512x512 client area' e2e_client_size_is 512 512
lines_around_space parallax bump
parallax=$BEFORE_LINE bump=$AFTER_LINE
e2e_check "Space changes the bottom line ($(demo_differing "$parallax" "$bump") pixels differ)" \
    test "$(demo_differing "$parallax" "$bump")" -gt 50
end_with_escape

e2e_note '--technique bump'
cmdline_start "$E2E_DEBUG_FRAMES" --technique bump
e2e_wait_window
e2e_wait_scene
lines_around_space technique-bump technique-bump-space
e2e_check "the bottom line is the bump line ($(demo_differing "$bump" "$BEFORE_LINE") pixels differ)" \
    test "$(demo_differing "$bump" "$BEFORE_LINE")" -eq 0
e2e_check "and Space brings the parallax line ($(demo_differing "$parallax" "$AFTER_LINE") pixels differ)" \
    test "$(demo_differing "$parallax" "$AFTER_LINE")" -eq 0
end_with_escape

e2e_note '-w 800 -h 600'
cmdline_start "$E2E_DEBUG_RESETS" -w 800 -h 600
e2e_wait_window
e2e_wait_client_size 800 600
e2e_wait_scene
end_with_escape

e2e_note 'the back buffer of -w 800 -h 600, as the benchmark reports it'
cmdline_start "$E2E_DEBUG_FRAMES" -b -bw 0 -bfs 5 -w 800 -h 600
e2e_wait_exit 60
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_check "the summary names an 800x600 back buffer ($(cat "$CMDLINE_OUTPUT"))" \
    grep -qaE '^benchmark: 5 frames in .*, 800x600 X8R8G8B8, HAL ' "$CMDLINE_OUTPUT"
e2e_wait_wineserver_gone

e2e_note '-f -w 640 -h 480'
covers_screen() {
    [ "$(e2e_geometry "$E2E_WINDOW")" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT" ] &&
        [ "$(e2e_client_geometry)" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT" ]
}
cmdline_start "$E2E_DEBUG_RESETS" -f -w 640 -h 480
e2e_wait_window
e2e_wait_until 20 "the window to cover the screen" covers_screen
e2e_wait_scene
e2e_alt_enter
e2e_wait_client_size 640 480
e2e_expect_back_buffer 640 480 1
e2e_wait_scene
e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
