# Helpers of the demo's end-to-end scripts, sourced after lib.sh.

# demo_crop FILE NAME X Y WIDTH HEIGHT: a part of the client area of a capture
# (client coordinates) into the work folder; prints its path.
demo_crop() {
    local file=$1 name=$2 cx cy cw ch
    read -r cx cy cw ch <<<"$(e2e_client_geometry)"
    convert "$file" -crop "${5}x${6}+$((cx + $3))+$((cy + $4))" +repage "$E2E_WORK/$name.png"
    echo "$E2E_WORK/$name.png"
}

# demo_differing A B: the number of pixels in which two images differ.
demo_differing() {
    compare -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'
}

# demo_count_colour FILE FUZZ COLOUR: pixels of the image near the colour.
demo_count_colour() {
    convert "$1" -fuzz "$2" -fill white -opaque "$3" -fill black +opaque white \
        -format '%[fx:round(mean*w*h)]' info:
}

# demo_yellow FILE: opaque yellow pixels (the overlay text) in the image.
demo_yellow() {
    demo_count_colour "$1" 6% '#FFFF00'
}

# demo_clear FILE: pixels of the exact clear colour in the image.
demo_clear() {
    demo_count_colour "$1" 0 "#$E2E_CLEAR_COLOUR"
}

# demo_expect_scene_without_teapot NAME: a capture NAME of the running scene
# shows the sky where the teapot's lid would stand and the ground drawn.
demo_expect_scene_without_teapot() {
    local shot lid ground
    shot=$(e2e_screenshot "$1")
    lid=$(demo_crop "$shot" lid 236 200 40 40)
    e2e_check "no teapot: sky where its lid would stand ($(demo_clear "$lid") of 1600)" \
        test "$(demo_clear "$lid")" -eq 1600
    ground=$(demo_crop "$shot" ground 200 330 110 110)
    e2e_check "the ground is drawn ($(demo_clear "$ground") sky pixels)" \
        test "$(demo_clear "$ground")" -eq 0
    E2E_SHOT=$shot
}

# demo_use_copy_without FILE: later starts run from a copy of the given run folder
# that lacks FILE.
demo_use_copy_without() {
    e2e_use_run_copy "without-$1"
    rm -f "$E2E_RUN_DIR/$1"
    e2e_note "running from $E2E_RUN_DIR (without $1)"
}

# demo_answer_box TITLE: waits for the box, saves a capture NAME, answers
# it with Return and waits until it is gone.
demo_answer_box() {
    local title=$1 name=$2 box
    e2e_wait_until 30 "a message box titled \"$title\"" e2e_box_shown "$title"
    box=$E2E_BOX
    sleep 0.5
    e2e_screenshot "$name" >/dev/null
    # On a busy machine the box may not have the focus yet when the key comes;
    # press Return again until it is gone.
    local try
    for try in 1 2 3 4; do
        timeout 5 xdotool windowfocus --sync "$box" >/dev/null 2>&1 || true
        xdotool key Return
        demo_wait_gone "$box" 3 && break
    done
    e2e_wait_until 10 "the box \"$title\" to close" e2e_box_gone "$box"
    e2e_note "answered the box \"$title\" (capture $E2E_WORK/$name.png)"
}

# demo_wait_gone WINDOW SECONDS: true once the window is gone within the time.
demo_wait_gone() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        e2e_box_gone "$1" && return 0
        sleep 0.2
    done
    e2e_box_gone "$1"
}

# demo_bottom_line NAME: the bottom overlay line of a 512-pixel-high client
# area, cut from a new capture; prints its file.
demo_bottom_line() {
    demo_crop "$(e2e_screenshot "scene-$1")" "bottom-$1" 0 492 512 20
}

DEMO_DIRECT3D_KEY='HKCU\Software\Wine\Direct3D'

# demo_cap_shader_model NAME VALUE: for this script's run, Wine's Direct3D in
# the tests' own prefix reports at most the shader model VALUE (NAME is
# MaxShaderModelVS or MaxShaderModelPS of HKCU\Software\Wine\Direct3D); the
# value the prefix held before, or none, is put back at the script's end.
demo_cap_shader_model() {
    DEMO_SHADER_MODEL_NAME=$1
    # The value the prefix held before, to put back; empty when it held none.
    DEMO_SHADER_MODEL_BEFORE=$({ "$E2E_WRAPPER" "$E2E_PREFIX" reg query "$DEMO_DIRECT3D_KEY" /v "$1" 2>/dev/null || true; } |
        tr -d '\r' | awk -v name="$1" '$1 == name {print $3}')
    trap demo_restore_shader_model EXIT
    "$E2E_WRAPPER" "$E2E_PREFIX" reg add "$DEMO_DIRECT3D_KEY" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1 ||
        e2e_fail "could not set $1 in the tests' prefix"
    e2e_wait_wineserver_gone
}

demo_restore_shader_model() {
    local status=$?
    set +e
    timeout 30 wineserver -w >/dev/null 2>&1
    if [ -n "$DEMO_SHADER_MODEL_BEFORE" ]; then
        "$E2E_WRAPPER" "$E2E_PREFIX" reg add "$DEMO_DIRECT3D_KEY" /v "$DEMO_SHADER_MODEL_NAME" \
            /t REG_DWORD /d "$((DEMO_SHADER_MODEL_BEFORE))" /f >/dev/null 2>&1
    else
        "$E2E_WRAPPER" "$E2E_PREFIX" reg delete "$DEMO_DIRECT3D_KEY" /v "$DEMO_SHADER_MODEL_NAME" \
            /f >/dev/null 2>&1
    fi
    timeout 30 wineserver -w >/dev/null 2>&1
    (exit "$status")
    e2e_cleanup
}
