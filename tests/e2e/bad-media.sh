#!/usr/bin/env bash
# Bad media with the real program, for what only its own boxes and its exit
# show (the whole matrix runs in process in the badmedia device tests): a cut,
# an emptied and a garbage hlsl.fx, and effects well-formed but hostile to the
# platform's reader, each give one "ERROR" box naming the file and the cause,
# then the scene without the teapot with the bottom line saying so, until Esc
# ends the program with 0; a t-pot.x holding two meshes runs as one mesh,
# with no box; started from another folder it finds its media beside itself
# and runs; a read-only run folder runs as any other.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"

# The debugger output holds the box's text, its line breaks written as \n.
bad_media_traced() {
    grep -qaF -- "$1" "$E2E_LOG"
}

bad_media_no_box() {
    ! e2e_box_shown main && ! e2e_box_shown ERROR
}

# Yellow right of where "SHADER Parallax Mapping" ends: only the longer line
# of a scene without an effect reaches there.
bad_media_long_bottom_line() {
    local shot band
    shot=$(e2e_screenshot "$1")
    band=$(demo_crop "$shot" "$1-bottom-line" 215 492 145 20)
    BAD_MEDIA_YELLOW=$(demo_yellow "$band")
    [ "$BAD_MEDIA_YELLOW" -gt 20 ]
}

# bad_media_effect NAME CAUSE: hlsl.fx is already damaged in the copy.
bad_media_effect() {
    local name=$1 cause=$2
    e2e_start
    demo_answer_box ERROR "box-$name"
    e2e_check "$name: the box names the file" \
        bad_media_traced 'The effect file \"hlsl.fx\" could not be loaded:\n'
    e2e_check "$name: the box names the cause \"$cause\"" bad_media_traced "$cause"
    e2e_wait_window
    e2e_wait_scene
    sleep 1
    local shot lid
    shot=$(e2e_screenshot "$name")
    lid=$(demo_crop "$shot" "$name-lid" 236 200 40 40)
    e2e_check "$name: no teapot ($(demo_clear "$lid") of 1600 sky pixels)" \
        test "$(demo_clear "$lid")" -eq 1600
    e2e_check "$name: the bottom line says there is no effect" bad_media_long_bottom_line "$name-line"
    e2e_note "($BAD_MEDIA_YELLOW yellow pixels right of the technique's name)"
    e2e_check "$name: no other box" bash -c '! xdotool search --onlyvisible --name "^ERROR\$" | grep -q .'
    e2e_press Escape
    e2e_wait_exit
    e2e_check "$name: exit code 0" test "$E2E_EXIT_CODE" -eq 0
    e2e_wait_wineserver_gone
}

e2e_use_run_copy effect-cut
head -c 2000 "$E2E_GIVEN_RUN_DIR/hlsl.fx" >"$E2E_RUN_DIR/hlsl.fx"
bad_media_effect effect-cut 'it is a damaged compiled effect:\n'

e2e_use_run_copy effect-empty
: >"$E2E_RUN_DIR/hlsl.fx"
bad_media_effect effect-empty 'it is empty.'

e2e_use_run_copy effect-garbage
head -c 3000 /dev/urandom >"$E2E_RUN_DIR/hlsl.fx"
bad_media_effect effect-garbage 'it is not a compiled effect'

# Effects that pass the check but hold what the platform's effect reader
# mishandles (from the effect tests' hostile set, kept as fuzz seeds): the
# program's model refuses them, so D3DX never reads them.
hostile_effects="$(dirname "$0")/../../effect/fuzz/effect_file/corpus"
for hostile in \
    'rep-count-of-2-to-the-31|a loop count above the 255 iterations a loop may take (at byte 152)' \
    'constant-table-hidden-in-def-values|a shader token that the platform'\''s search for the constant table would read as a comment (at byte 152)' \
    'texture-state-given-a-float-vector|a state whose value is not of the kind its state takes (at byte 120)'; do
    e2e_use_run_copy "effect-${hostile%%|*}"
    cp "$hostile_effects/model-${hostile%%|*}.fx" "$E2E_RUN_DIR/hlsl.fx"
    bad_media_effect "effect-${hostile%%|*}" "it holds what the program's effect cannot:\\n${hostile#*|}"
done

# Two meshes in one file: our reader merges them soundly (the platform's
# loader pointed the second's faces past its vertices), and the scene runs.
e2e_use_run_copy teapot-two-meshes
cat >"$E2E_RUN_DIR/t-pot.x" <<'EOF'
xof 0303txt 0032
Mesh left {
 4;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;
 2;
 3;0,2,1;, 3;0,3,2;;
}
Mesh right {
 4;
 2.0;0.0;0.0;, 3.0;0.0;0.0;, 3.0;1.0;0.0;, 2.0;1.0;0.0;;
 2;
 3;0,2,1;, 3;0,3,2;;
}
EOF
e2e_start
e2e_wait_window
e2e_wait_scene
e2e_check 'two meshes: no box' bash -c '! xdotool search --onlyvisible --name "^(ERROR|main)\$" | grep -v "^'"$E2E_WINDOW"'\$" | grep -q .'
e2e_check 'two meshes: no refusal traced' bash -c "! grep -qaF 'mesh refused' '$E2E_LOG'"
e2e_press Escape
e2e_wait_exit
e2e_check 'two meshes: exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_wait_wineserver_gone

# Started from another folder, which holds none of the media: each is found
# beside the program, so the whole scene runs, teapot included.
E2E_RUN_DIR=$E2E_GIVEN_RUN_DIR
E2E_PROGRAM=$E2E_GIVEN_RUN_DIR/parallax.exe
elsewhere=$E2E_WORK/elsewhere
mkdir -p "$elsewhere"
e2e_start_in "$elsewhere" "$E2E_PROGRAM"
e2e_wait_window
e2e_wait_scene
sleep 1
shot=$(e2e_screenshot elsewhere)
lid=$(demo_crop "$shot" elsewhere-lid 236 200 40 40)
e2e_check "elsewhere: the teapot is drawn ($(demo_clear "$lid") of 1600 sky pixels)" \
    test "$(demo_clear "$lid")" -lt 400
e2e_check 'elsewhere: no box came up' bad_media_no_box
e2e_check 'elsewhere: no load step failed' bash -c "! grep -qaF 'was not found' '$E2E_LOG'"
e2e_press Escape
e2e_wait_exit
e2e_check 'elsewhere: exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_wait_wineserver_gone

# A read-only run folder: the program writes nothing, so it runs as usual.
e2e_use_run_copy read-only
chmod -R a-w "$E2E_RUN_DIR"
e2e_start
e2e_wait_window
e2e_wait_scene
sleep 1
shot=$(e2e_screenshot read-only)
lid=$(demo_crop "$shot" read-only-lid 236 200 40 40)
e2e_check "read-only: the teapot is drawn ($(demo_clear "$lid") of 1600 sky pixels)" \
    test "$(demo_clear "$lid")" -lt 400
e2e_check 'read-only: no box' bash -c '! xdotool search --onlyvisible --name "^(ERROR|main)\$" | grep -v "^'"$E2E_WINDOW"'\$" | grep -q .'
e2e_press Escape
e2e_wait_exit
e2e_check 'read-only: exit code 0' test "$E2E_EXIT_CODE" -eq 0
chmod -R u+w "$E2E_RUN_DIR"
e2e_finish
