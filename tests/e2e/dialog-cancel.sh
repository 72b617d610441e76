#!/usr/bin/env bash
# F2 and the menu's "Config &display..." open the "Direct3D Settings" dialog,
# which pauses the frame loop. Cancelling it (Escape, the Cancel button, the
# close box) changes nothing on the device, and the loop runs again: after
# each of several cancels in a row, so the pause taken for the dialog is
# given back exactly once. The run saves a screenshot of the open dialog.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
e2e_init "$@"

artefacts=$E2E_RUN_DIR/../artefacts
screenshot=$artefacts/settings-dialog-e2e.png

cancel_by_escape() {
    dialog_press Escape
}

cancel_by_button() {
    dialog_click_cancel
}

# Alt+F4 asks the window manager to close the dialog, as its close box does.
cancel_by_closing() {
    dialog_press F4 alt
}

e2e_start
e2e_wait_window
e2e_wait_scene
e2e_check 'one device at start' test "$(dialog_creations)" -eq 1

# opener, canceller
cases=(
    'dialog_open_by_f2 cancel_by_escape'
    'dialog_open_by_menu cancel_by_button'
    'dialog_open_by_f2 cancel_by_closing'
)
first=1
for case in "${cases[@]}"; do
    read -r open cancel <<<"$case"
    e2e_note "case $open, $cancel"
    "$open"
    e2e_check 'the dialog is a window of the program' \
        test "$(xprop -id "$DIALOG_WINDOW" WM_CLASS)" = 'WM_CLASS(STRING) = "parallax.exe", "parallax.exe"'
    dialog_expect_frames_stopped
    if [ "$first" = 1 ]; then
        mkdir -p "$artefacts"
        cp "$(e2e_screenshot dialog-open)" "$screenshot"
        e2e_note "screenshot of the open dialog: $screenshot"
        first=0
    fi
    creations=$(dialog_creations)
    releases=$(dialog_releases)
    resets=$(e2e_resets)
    presents=$(e2e_presents)

    "$cancel"
    dialog_wait_closed
    dialog_expect_frames_resume "$presents"
    e2e_check "$cancel: no device is created (counted $(dialog_creations), before $creations)" \
        test "$(dialog_creations)" -eq "$creations"
    e2e_check "$cancel: no device is released (counted $(dialog_releases), before $releases)" \
        test "$(dialog_releases)" -eq "$releases"
    e2e_check "$cancel: no reset (counted $(e2e_resets), before $resets)" \
        test "$(e2e_resets)" -eq "$resets"
    e2e_check "$cancel: the client area stays 512x512 ($(e2e_client_geometry))" e2e_client_size_is 512 512
    e2e_check "$cancel: no other window of the program is open" dialog_only_main_window
done

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_check 'the device was released once, at exit' test "$(dialog_releases)" -eq 1
e2e_finish
