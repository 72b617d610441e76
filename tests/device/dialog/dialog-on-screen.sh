#!/usr/bin/env bash
# Opens the settings dialog on the display, waits until its lists are filled,
# saves a screenshot, and closes it with Escape; passes when the dialog ended
# with Cancel.
#   dialog-on-screen.sh TEST_EXE WINE_WRAPPER PREFIX SCREENSHOT_PNG
set -euo pipefail
exe=$1
wrapper=$2
prefix=$3
screenshot=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ready=$work/ready
mkdir -p "$(dirname "$screenshot")"
rm -f "$screenshot"

PARALLAX_DIALOG_READY_FILE="Z:${ready//\//\\}" \
    "$wrapper" "$prefix" "$exe" --gtest_filter='SettingsDialog.OnScreenClosesOnEscape' \
    >"$work/out.txt" 2>&1 &
pid=$!

fail() {
    echo "FAIL: $*"
    cat "$work/out.txt"
    kill "$pid" 2>/dev/null || true
    exit 1
}

for _ in $(seq 600); do
    [ -e "$ready" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the test program ended before the dialog was ready"
    sleep 0.1
done
[ -e "$ready" ] || fail "the dialog never became ready"

window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Direct3D Settings$' | head -n1) ||
    fail "no window titled \"Direct3D Settings\""
[ -n "$window" ] || fail "no window titled \"Direct3D Settings\""

# Wine copies a window's drawing to the X server when its thread next waits
# for messages; give it a moment before the picture.
sleep 1
import -window root "$screenshot" || fail "screenshot failed"

xdotool windowfocus --sync "$window" || true
xdotool keydown Escape
sleep 0.1
xdotool keyup Escape

for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Escape did not close the dialog"
wait "$pid" || fail "the dialog did not end with Cancel"
grep -q '\[  PASSED  \] 1 test' "$work/out.txt" || fail "the on-screen test did not run"
echo "dialog found, photographed to $screenshot and closed with Escape"
