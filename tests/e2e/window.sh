#!/usr/bin/env bash
# The program opens its window with the class, caption and client size the
# demo asks for, and presents frames of the scene into it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start "$E2E_DEBUG_FRAMES,+win"
e2e_wait_window

e2e_check 'X title is the caption "main"' \
    test "$(xprop -id "$E2E_WINDOW" WM_NAME)" = 'WM_NAME(STRING) = "main"'
e2e_check 'X class is the program file name' \
    test "$(xprop -id "$E2E_WINDOW" WM_CLASS)" = 'WM_CLASS(STRING) = "parallax.exe", "parallax.exe"'
e2e_check 'the window is made with class "D3D Window" and caption "main"' \
    grep -qaF 'WIN_CreateWindowEx "main" L"D3D Window"' "$E2E_LOG"

e2e_wait_scene
read -r x y width height <<<"$(e2e_client_geometry)"
e2e_check "client area is 512x512 (measured ${width}x${height})" \
    test "${width}x${height}" = 512x512
e2e_check 'frames are presented' e2e_count_above 'd3d9_device_Present' 0
e2e_check 'one device is created' test "$(e2e_count 'Created device')" -eq 1

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
