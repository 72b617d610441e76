#!/usr/bin/env bash
# A burst of size changes costs one reset: the frame's corner dragged in ten
# quick steps (the window manager sizes the frame, so the program sees one
# WM_SIZE per step and no sizing loop) resets the device once, to a back
# buffer of the final client size, after the size stood still.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dialog-common.sh"
source "$(dirname "$0")/lifecycle-common.sh"
lifecycle_init "$@"

e2e_start_with_resets
read -r x y width height <<<"$(e2e_frame_geometry)"
from_x=$((x + width - 2))
from_y=$((y + height - 2))

xdotool mousemove "$from_x" "$from_y" sleep 0.2 mousedown 1 sleep 0.2
for step in $(seq 10); do
    xdotool mousemove $((from_x + 12 * step)) $((from_y + 7 * step)) sleep 0.04
done
xdotool sleep 0.2 mouseup 1
e2e_wait_until 20 'the client area to grow' e2e_client_size_is_not 512 512
read -r _ _ width height <<<"$(e2e_client_geometry)"
e2e_note "client area after the burst: ${width}x${height}"
e2e_check "the client area grew by the drag (${width}x${height})" \
    test "$width" -gt 560 -a "$height" -gt 540
e2e_expect_resets 1
e2e_expect_back_buffer "$width" "$height" 1
e2e_wait_scene
e2e_check 'no message box or other window of the program' dialog_only_main_window

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
