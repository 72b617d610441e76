#!/usr/bin/env bash
# Dragging the corner of the window frame resizes the client area; once the
# drag ends, the device has been reset to a back buffer of the new client size.
# The window manager draws the frame, so the program sees the size change, not
# a sizing loop of its own; the size is applied once it has stood still.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start_with_resets
read -r x y width height <<<"$(e2e_frame_geometry)"

e2e_drag $((x + width - 2)) $((y + height - 2)) $((x + width - 2 + 100)) $((y + height - 2 + 60))
e2e_wait_until 20 'the client area to grow' e2e_client_size_is_not 512 512
read -r x y width height <<<"$(e2e_client_geometry)"
e2e_note "client area after the drag: ${width}x${height}"
presents=$(e2e_presents)
e2e_wait_presents_after $((presents + 30))
e2e_check "the device was reset (resets: $(e2e_resets))" e2e_count_above 'd3d9_device_Reset' 0
e2e_expect_back_buffer "$width" "$height" 1
e2e_wait_scene

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
