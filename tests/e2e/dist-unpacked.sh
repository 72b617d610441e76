#!/usr/bin/env bash
# The zip of `make dist` as a user takes it: unpacked into a fresh Wine prefix,
# into a folder whose path has spaces and a letter outside ASCII
# (C:\Program Files\Tëst Teapot\), and started from another working folder. It
# finds its media beside itself and shows the whole scene; its version
# resource says what it is; Esc ends it with exit code 0.
#   dist-unpacked.sh RUN_DIR WINE_WRAPPER PREFIX
#   (E2E_DIST_ZIP: the zip; E2E_WINDOW_PROBE: the probe program)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
e2e_init "$@"
zip=${E2E_DIST_ZIP:?the zip of make dist}
probe=${E2E_WINDOW_PROBE:?the window probe program}
version=$(sed -n 's/^project(ParallaxTeapot VERSION \([0-9][0-9.]*\) .*/\1/p' \
    "$(dirname "$0")/../../CMakeLists.txt")
[ -f "$zip" ] || e2e_fail "$zip does not exist"

# Wine takes the path from the command line in the locale's encoding.
export LC_ALL=C.UTF-8
E2E_PREFIX=$E2E_WORK/prefix
export WINEPREFIX=$E2E_PREFIX
rm -rf "$E2E_PREFIX"
"$E2E_WRAPPER" "$E2E_PREFIX" "$probe" dpi >/dev/null || e2e_fail "the fresh prefix does not start a program"
install="$E2E_PREFIX/drive_c/Program Files/Tëst Teapot"
mkdir -p "$install"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$install"
e2e_note "unpacked $(basename "$zip") into $install: $(ls "$install" | tr '\n' ' ')"
program='C:\Program Files\Tëst Teapot\parallax.exe'
elsewhere=$E2E_WORK/elsewhere
mkdir -p "$elsewhere"

e2e_start_in "$elsewhere" "$program"
e2e_wait_window 90
e2e_wait_scene 30
sleep 1
shot=$(e2e_screenshot unpacked-scene)
lid=$(demo_crop "$shot" lid 236 200 40 40)
e2e_check "the teapot is drawn ($(demo_clear "$lid") of 1600 sky pixels)" test "$(demo_clear "$lid")" -lt 400
ground=$(demo_crop "$shot" ground 380 330 130 110)
e2e_check "the ground is drawn ($(demo_clear "$ground") sky pixels)" test "$(demo_clear "$ground")" -eq 0
bottom=$(demo_crop "$shot" bottom-line 0 492 256 20)
e2e_check "the bottom line of text is there ($(demo_yellow "$bottom") yellow pixels)" \
    test "$(demo_yellow "$bottom")" -gt 50
e2e_check 'no load step failed' bash -c "! grep -qaF 'was not found' '$E2E_LOG'"

fields=$E2E_WORK/version.txt
WINEDEBUG=-all "$E2E_WRAPPER" "$E2E_PREFIX" "$probe" version "$program" >"$fields" 2>/dev/null ||
    e2e_fail "no version resource in $program: $(cat "$fields")"
cat "$fields"
for field in "ProductName=Parallax Teapot" "ProductVersion=$version" "FileVersion=$version" \
    "OriginalFilename=parallax.exe" "Fixed=$version.0 Product=$version.0"; do
    e2e_check "the version resource holds $field" grep -qxF "$field" <(tr -d '\r' <"$fields")
done
e2e_check 'the version resource describes the program' \
    grep -q '^FileDescription=Parallax Teapot: .*parallax mapping' <(tr -d '\r' <"$fields")

e2e_press Escape
e2e_wait_exit
e2e_check 'exit code is 0' test "$E2E_EXIT_CODE" -eq 0
e2e_finish
rm -rf "$E2E_PREFIX"
