#!/usr/bin/env bash
# Esc, Alt+X and the menu's "E&xit" each end the program with exit code 0,
# closing its window and leaving no process behind.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

exit_by_escape() {
    e2e_press Escape
}

exit_by_alt_x() {
    e2e_press x alt
}

# File is the first item of the menu bar; Exit is the last item of its popup.
exit_by_menu() {
    e2e_click_window 12 9
    e2e_wait_popup
    local x y width height
    read -r x y width height <<<"$(e2e_geometry "$E2E_POPUP")"
    xdotool mousemove $((x + 25)) $((y + height - 11)) sleep 0.1 click 1
}

for command in exit_by_escape exit_by_alt_x exit_by_menu; do
    e2e_note "case $command"
    e2e_start
    e2e_wait_window
    e2e_wait_scene
    "$command"
    e2e_wait_exit
    e2e_check "$command: exit code is 0" test "$E2E_EXIT_CODE" -eq 0
    e2e_check "$command: the window is gone" e2e_window_gone
    e2e_expect_nothing_left
done
e2e_finish
