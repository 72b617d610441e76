#!/usr/bin/env bash
# Bad command lines in the real program: each ends with exit code 2 and the
# usage text headed by the fault, which names the offending option, on the
# standard error, with no window and no Direct3D object made (Wine's trace of
# window creation and of Direct3DCreate9, which a good line shows); an
# adapter the catalogue lacks is found with the Direct3D object, before the
# window. --help
# prints the usage on the standard output and ends with 0. An output file
# that cannot be written ends with 3 before anything starts. Without any
# console or standard handle, the fault comes in a box titled "main".
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/cmdline-common.sh"
e2e_init "$@"

TRACE='-all,+win,+d3d9'
nothing_made() {
    ! grep -qaF 'L"D3D Window"' "$CMDLINE_ERRORS" && ! grep -qaF 'Direct3DCreate9' "$CMDLINE_ERRORS"
}

e2e_note 'a good line, to show the trace the checks read'
cmdline_start "$TRACE" -b -bw 0 -bfs 3
e2e_wait_exit 60
e2e_check 'a good line ends with 0' test "$E2E_EXIT_CODE" -eq 0
e2e_check 'and its trace shows the window and Direct3D' bash -c '! "$@"' _ nothing_made
e2e_wait_wineserver_gone

# fault|arguments (tab-separated), the fault as the program words it.
while IFS=$'\t' read -r fault arguments; do
    [ -n "$fault" ] || continue
    read -r -a words <<<"$arguments"
    cmdline_start "$TRACE" "${words[@]}"
    e2e_wait_exit 30
    e2e_check "$arguments: exit code 2" test "$E2E_EXIT_CODE" -eq 2
    e2e_check "$arguments: the fault \"$fault\" comes first" \
        grep -qaxF "parallax.exe: $fault" "$CMDLINE_ERRORS"
    e2e_check "$arguments: the usage follows" grep -qaF 'Usage: parallax.exe [options]' "$CMDLINE_ERRORS"
    e2e_check "$arguments: no window, no Direct3D" nothing_made
    e2e_check "$arguments: nothing on the standard output" test ! -s "$CMDLINE_OUTPUT"
    e2e_wait_wineserver_gone
done <<'TABLE'
-w needs a value	-w
-w: "abc" is not a number (64 to 16384)	-w abc
-h: 16385 is out of range (64 to 16384)	-w 800 -h 16385
--vsync: "maybe" is not on or off	--vsync maybe
--technique: "phong" is not parallax, bump or occlusion	--technique phong
-br: 0 is out of range (more than 0, at most 86400 seconds)	-b -br 0
-bt belongs to the benchmark: add -b	-bt
"--frobnicate" is not an option	--frobnicate
-f is given twice	-f -f
TABLE

e2e_note 'an adapter the catalogue does not have: found after the catalogue, before the window'
cmdline_start "$TRACE" --adapter 7
e2e_wait_exit 30
e2e_check 'exit code 2' test "$E2E_EXIT_CODE" -eq 2
e2e_check 'the fault names --adapter' grep -qaxF \
    'parallax.exe: --adapter: 7 is not an adapter of this machine that the program can use' "$CMDLINE_ERRORS"
e2e_check 'no window' bash -c '! grep -qaF "L\"D3D Window\"" "$1"' _ "$CMDLINE_ERRORS"
e2e_wait_wineserver_gone

e2e_note '--help and /?'
for help in --help '/?'; do
    cmdline_start "$TRACE" -w 800 "$help"
    e2e_wait_exit 30
    e2e_check "$help: exit code 0" test "$E2E_EXIT_CODE" -eq 0
    e2e_check "$help: the usage on the standard output" \
        grep -qaxF 'Usage: parallax.exe [options]' "$CMDLINE_OUTPUT"
    e2e_check "$help: no window, no Direct3D" nothing_made
    e2e_wait_wineserver_gone
done

e2e_note 'an output file in a folder that does not exist'
cmdline_start "$TRACE" -b -bf 'Z:\no such folder\out.csv'
e2e_wait_exit 30
e2e_check 'exit code 3' test "$E2E_EXIT_CODE" -eq 3
e2e_check 'the fault names the option and the file' \
    grep -qaF 'parallax.exe: -bf: "Z:\no such folder\out.csv" cannot be written' "$CMDLINE_ERRORS"
e2e_check 'no window, no Direct3D' nothing_made
e2e_wait_wineserver_gone

e2e_note 'started by the shell, with no console and no standard handles: the fault in a box'
E2E_STARTS=$((E2E_STARTS + 1))
CMDLINE_ERRORS=$E2E_WORK/errors-$E2E_STARTS.txt
(
    set +e
    cd "$E2E_RUN_DIR"
    WINEDEBUG=-all,+win "$E2E_WRAPPER" "$E2E_PREFIX" start /wait parallax.exe -w abc \
        </dev/null >/dev/null 2>"$CMDLINE_ERRORS"
) &
E2E_PROGRAM_PID=$!
e2e_wait_until 30 'a box titled "main"' e2e_box_shown main
box=$E2E_BOX
sleep 0.5
e2e_screenshot box >/dev/null
e2e_check 'the box is the only window titled "main"' \
    test "$(xdotool search --onlyvisible --name '^main$' | wc -l)" -eq 1
for try in 1 2 3 4 5; do
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
    sleep 0.5
    e2e_box_gone "$box" && break
done
e2e_wait_exit 30
e2e_check 'after the box, exit code 2' test "$E2E_EXIT_CODE" -eq 2
e2e_check 'no main window was made' bash -c '! grep -qaF "L\"D3D Window\"" "$1"' _ "$CMDLINE_ERRORS"
e2e_check 'the trace shows the box was made' grep -qaF 'WIN_CreateWindowEx' "$CMDLINE_ERRORS"
e2e_finish
