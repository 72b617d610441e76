#!/usr/bin/env bash
# OK in the "Direct3D Settings" dialog, even with the settings unchanged,
# releases the device with all its resources and makes a new one with the
# same resources as at start; the program goes on presenting frames in its
# 512x512 window without a message. Pressed twice, by Return (OK is the
# default button) and by a click on the button. Choosing "&Fullscreen" before
# OK makes the new device fullscreen, and Alt+Enter still returns from it to
# the window.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
e2e_init "$@"

accept_by_return() {
    dialog_press Return
}

accept_by_button() {
    dialog_click_ok
}

e2e_start "$E2E_DEBUG_RESETS"
e2e_wait_window
e2e_wait_scene
e2e_check 'one device at start' test "$(dialog_creations)" -eq 1
resources_at_start=$(dialog_resources_after_creation 1)
kinds_at_start=$(dialog_resource_kinds_after_creation 1)
textures_at_start=$(DIALOG_RESOURCE_MADE='d3d9_device_CreateTexture iface' dialog_resources_after_creation 1)
e2e_note "resources made at start: $resources_at_start, of $(wc -l <<<"$kinds_at_start") kinds"

for accept in accept_by_return accept_by_button; do
    e2e_note "case $accept"
    dialog_open_by_f2
    creations=$(dialog_creations)
    releases=$(dialog_releases)
    resets=$(e2e_resets)
    presents=$(e2e_presents)

    "$accept"
    dialog_wait_closed
    e2e_wait_until 20 "a new device after OK" e2e_count_above "$DIALOG_CREATED" "$creations"
    dialog_expect_frames_resume "$presents"
    e2e_check "$accept: one new device (counted $(dialog_creations), before $creations)" \
        test "$(dialog_creations)" -eq $((creations + 1))
    e2e_check "$accept: the old device is released to no reference (counted $(dialog_releases), before $releases)" \
        test "$(dialog_releases)" -eq $((releases + 1))
    released_at=$(dialog_log_lines "$DIALOG_RELEASED" | tail -n1)
    created_at=$(dialog_log_lines "$DIALOG_CREATED" | tail -n1)
    e2e_check "$accept: released before the new one is made (log lines $released_at, $created_at)" \
        test "$released_at" -lt "$created_at"
    made=$(dialog_resources_after_creation $((creations + 1)))
    kinds=$(dialog_resource_kinds_after_creation $((creations + 1)))
    e2e_check "$accept: the new device gets the kinds of resource made at start ($made made, at start $resources_at_start)" \
        test "$kinds" = "$kinds_at_start"
    textures=$(DIALOG_RESOURCE_MADE='d3d9_device_CreateTexture iface' dialog_resources_after_creation $((creations + 1)))
    e2e_check "$accept: as many textures as at start ($textures, at start $textures_at_start)" \
        test "$textures" -eq "$textures_at_start"
    e2e_check "$accept: a rebuild, not a reset (resets $(e2e_resets), before $resets)" \
        test "$(e2e_resets)" -eq "$resets"
    e2e_check "$accept: the client area stays 512x512 ($(e2e_client_geometry))" e2e_client_size_is 512 512
    e2e_check "$accept: no message box or other window of the program" dialog_only_main_window
done

e2e_note 'case: fullscreen chosen in the dialog'
windowed_geometry=$(e2e_geometry "$E2E_WINDOW")
dialog_open_by_f2
dialog_click_fullscreen
presents=$(e2e_presents)
dialog_press Return
dialog_wait_closed
e2e_wait_until 20 "the window to cover the screen" dialog_covers_screen
e2e_wait_until 20 "a new device after OK" e2e_count_above "$DIALOG_CREATED" 3
dialog_expect_frames_resume "$presents"
e2e_check "fullscreen: one more device (created $(dialog_creations), released $(dialog_releases))" \
    test "$(dialog_creations) $(dialog_releases)" = '4 3'
e2e_check 'fullscreen: no message box or other window of the program' dialog_only_main_window
resets=$(e2e_resets)
e2e_alt_enter
e2e_wait_until 20 "the window back at $windowed_geometry" dialog_window_at "$windowed_geometry"
e2e_wait_until 10 "the reset to the window" e2e_count_above 'd3d9_device_Reset' "$resets"
e2e_expect_back_buffer 512 512 1
e2e_wait_scene

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_check "every device was released: four releases for four devices ($(dialog_releases))" \
    test "$(dialog_releases)" -eq 4
e2e_finish
