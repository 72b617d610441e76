#!/usr/bin/env bash
# Without d3dx9_43.dll (Wine's own switched off for this start) the program
# shows one box that names what to install, the DirectX End-User Runtime of
# June 2010, before it makes any window, Direct3D object or device, and ends
# with an exit code of its own, 126 (the module was not found), once the box
# is answered. With the DLL present every other script shows it runs as ever.
#   no-d3dx.sh RUN_DIR WINE_WRAPPER PREFIX   (E2E_WINDOW_PROBE: the probe program)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"
probe=${E2E_WINDOW_PROBE:?the window probe program}

export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;d3dx9_43="
# The Direct3D object's creation is traced too.
E2E_LOG_FILTER="$E2E_LOG_FILTER|Direct3DCreate9"
e2e_start '-all,err+all,+debugstr,+d3d9'
e2e_wait_until 30 'a box titled "main"' e2e_box_shown main
box=$E2E_BOX
sleep 0.5
e2e_screenshot no-d3dx-box >/dev/null
windows=$E2E_WORK/windows.txt
WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all \
    "$E2E_WRAPPER" "$E2E_PREFIX" "$probe" windows main >"$windows" 2>/dev/null || true
cat "$windows"
e2e_check 'one window titled "main" is up' test "$(grep -c '^window ' "$windows")" -eq 1
e2e_check 'it is a message box, not the program window' grep -q '^window class=#32770 ' "$windows"
e2e_check 'the box names the DirectX End-User Runtime (June 2010)' \
    grep -qF 'needs the DirectX End-User Runtime (June 2010)' "$windows"
e2e_check 'the box names the missing file' grep -qF 'd3dx9_43.dll' "$windows"
e2e_check 'the box says where to get it' grep -qF 'dxwebsetup.exe' "$windows"
e2e_check 'the program traced the failed load' grep -qaF 'd3dx9_43.dll could not be loaded' "$E2E_LOG"
e2e_check 'no Direct3D object was made' bash -c "! grep -qa 'Direct3DCreate9' '$E2E_LOG'"
e2e_check 'no device was made' bash -c "! grep -qa 'd3d9_CreateDevice' '$E2E_LOG'"

for try in 1 2 3 4; do
    timeout 5 xdotool windowfocus --sync "$box" >/dev/null 2>&1 || true
    xdotool key Return
    demo_wait_gone "$box" 3 && break
done
e2e_wait_exit
e2e_check "exit code is 126 (got $E2E_EXIT_CODE)" test "$E2E_EXIT_CODE" -eq 126
e2e_finish
