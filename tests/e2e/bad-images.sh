#!/usr/bin/env bash
# Damaged images with the real program, for what only its own boxes and its
# exit show (every shape runs in process in the badmedia device tests): a
# height.bmp whose height is the most negative number ends with the offer of
# the reference device, then the fatal message, the refusal traced with the
# file and the fault, and exit code 0; a decal texture whose mip count is
# 0xFFFFFFFF, which hangs the platform's reader, is refused with its line and
# the scene runs with no box until Esc ends it with 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"

traced() {
    grep -qaF -- "$1" "$E2E_LOG"
}

# set_dword FILE OFFSET VALUE: the little-endian 32-bit field at OFFSET.
set_dword() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $((($3 >> 8) & 255)) \
        $((($3 >> 16) & 255)) $((($3 >> 24) & 255)))" |
        dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

e2e_use_run_copy height-most-negative
set_dword "$E2E_RUN_DIR/height.bmp" 22 $((0x80000000))
e2e_start
e2e_wait_window
demo_answer_box main box-height-fallback
demo_answer_box main box-height-fatal
e2e_check 'height.bmp: the refusal is traced with the file, the fault and the byte' \
    traced 'height.bmp: image refused, a height of -2147483648 rows (at byte 22)'
e2e_wait_exit
e2e_check 'height.bmp: exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_wait_wineserver_gone

e2e_use_run_copy decal-mip-count
set_dword "$E2E_RUN_DIR/brick-red.dds" 28 $((0xFFFFFFFF))
e2e_start
e2e_wait_window
e2e_wait_scene
sleep 1
e2e_check 'brick-red.dds: the refusal is traced with the fault and the byte' \
    traced 'brick-red.dds: image refused, 4294967295 mip levels, more than the 10 of 512 x 512 x 1 pixels (at byte 28)'
e2e_check 'brick-red.dds: no box' bash -c '! xdotool search --onlyvisible --name "^(ERROR|main)\$" | grep -v "^'"$E2E_WINDOW"'\$" | grep -q .'
e2e_press Escape
e2e_wait_exit
e2e_check 'brick-red.dds: exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
