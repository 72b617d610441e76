#!/usr/bin/env bash
# The real scene: the teapot above the ground under the clear sky, three lines
# of yellow text in the lower left; Space switches the technique named on the
# bottom line, the arrow keys turn the view, Esc ends the program with 0.
# The capture is kept as artefacts/demo.png of the build.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"

# demo_yellow_left FILE: the first column of the image holding overlay yellow.
demo_yellow_left() {
    convert "$1" -fuzz 6% -fill white -opaque '#FFFF00' -fill black +opaque white \
        -format '%@' info: | sed 's/^[0-9]*x[0-9]*+\([0-9]*\)+.*/\1/'
}

e2e_start
e2e_wait_window
e2e_wait_scene
sleep 1
shot=$(e2e_screenshot scene-first)
artefacts=$(dirname "$E2E_RUN_DIR")/artefacts
mkdir -p "$artefacts"
cp "$shot" "$artefacts/demo.png"
e2e_note "capture saved as $artefacts/demo.png"

# The teapot's lid stands over the sky in the middle; the ground fills the
# lower half; the sky shows above.
lid=$(demo_crop "$shot" lid 236 200 40 40)
e2e_check "the teapot covers the middle above the horizon ($(demo_clear "$lid") of 1600 sky pixels)" \
    test "$(demo_clear "$lid")" -lt 400
sky=$(demo_crop "$shot" sky 0 0 512 100)
e2e_check "the sky is the clear colour ($(demo_clear "$sky") of 51200)" \
    test "$(demo_clear "$sky")" -eq 51200
ground=$(demo_crop "$shot" ground 380 330 130 110)
e2e_check "the ground is drawn below the horizon ($(demo_clear "$ground") sky pixels)" \
    test "$(demo_clear "$ground")" -eq 0
# The overlay area holds what the program guarantees there: three lines of
# yellow text, each starting at the left edge (x 2), each a text of its own
# (technique, device, statistics). The scene beside and above them (the
# turning teapot) is not looked at.
bands=()
for line in 0 1 2; do
    band=$(demo_crop "$shot" "text-line-$line" 0 $((452 + 20 * line)) 256 20)
    bands+=("$band")
    e2e_check "overlay line $line holds yellow text ($(demo_yellow "$band") pixels)" \
        test "$(demo_yellow "$band")" -gt 50
    left=$(demo_yellow_left "$band")
    e2e_check "overlay line $line starts at the left edge (first yellow column $left)" \
        test "$left" -ge 1 -a "$left" -le 6
done
e2e_check "the three overlay lines are three different texts" \
    test "$(demo_differing "${bands[0]}" "${bands[1]}")" -gt 50 -a \
    "$(demo_differing "${bands[1]}" "${bands[2]}")" -gt 50

# Space: the bottom line names the other technique, and back again.
technique() {
    demo_crop "$(e2e_screenshot "scene-$1")" "technique-$1" 0 492 256 20
}
first=$(technique parallax)
e2e_press space
sleep 0.5
second=$(technique bump)
e2e_check "Space changes the bottom line ($(demo_differing "$first" "$second") pixels differ)" \
    test "$(demo_differing "$first" "$second")" -gt 50
e2e_press space
sleep 0.5
third=$(technique parallax-again)
e2e_check "a second Space brings the first line back ($(demo_differing "$first" "$third") pixels differ)" \
    test "$(demo_differing "$first" "$third")" -eq 0

# The arrow keys turn the camera: the ground at the left edge, which the
# turning teapot never covers, changes.
before=$(demo_crop "$(e2e_screenshot before-turn)" ground-before 0 330 120 110)
e2e_focus
xdotool keydown Left
sleep 0.6
xdotool keyup Left
xdotool keydown Up
sleep 0.3
xdotool keyup Up
sleep 0.3
after=$(demo_crop "$(e2e_screenshot after-turn)" ground-after 0 330 120 110)
e2e_check "the arrow keys turn the view ($(demo_differing "$before" "$after") pixels differ)" \
    test "$(demo_differing "$before" "$after")" -gt 2000
e2e_check 'the program still runs' e2e_program_running

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
