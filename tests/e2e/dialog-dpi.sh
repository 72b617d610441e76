#!/usr/bin/env bash
# The "Direct3D Settings" dialog at a system DPI of 144 (Wine's LogPixels, in
# a prefix of this script's own) against 96: the program is DPI-aware, so the
# dialog is laid out at the display's own size, half as large again, with
# every control inside it and every label's text whole, its ink inside its
# control and as much taller as the dialog. The captures are kept as
# settings-dialog-96.png and settings-dialog-144.png in the work folder.
#   dialog-dpi.sh RUN_DIR WINE_WRAPPER PREFIX   (E2E_WINDOW_PROBE: the probe program)
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
source "$(dirname "$0")/dialog-common.sh"
e2e_init "$@"
probe=${E2E_WINDOW_PROBE:?the window probe program}

E2E_PREFIX=$E2E_WORK/prefix
export WINEPREFIX=$E2E_PREFIX
rm -rf "$E2E_PREFIX"

probe() {
    WINEDEBUG=-all "$E2E_WRAPPER" "$E2E_PREFIX" "$probe" "$@" 2>/dev/null | tr -d '\r'
}

# dpi_dialog DPI: opens the dialog with F2, keeps its capture, its client
# area's place on the screen and the probe's list of its controls, closes it
# and the program.
dpi_dialog() {
    e2e_start
    e2e_wait_window 60
    e2e_wait_scene 30
    dialog_open_by_f2
    sleep 1
    e2e_screenshot "settings-dialog-$1" >/dev/null
    e2e_geometry "$DIALOG_WINDOW" >"$E2E_WORK/dialog-$1.geometry"
    probe windows "$DIALOG_TITLE" >"$E2E_WORK/dialog-$1.controls" ||
        e2e_fail "the probe does not see the dialog at $1 DPI"
    dialog_press Escape
    dialog_wait_closed
    e2e_press Escape
    e2e_wait_exit
    e2e_check "exit code at $1 DPI is 0" test "$E2E_EXIT_CODE" -eq 0
    e2e_wait_wineserver_gone
}

client_size() {
    sed -n 's/^window .* client=\([0-9]*\)x\([0-9]*\) .*/\1 \2/p' "$E2E_WORK/dialog-$1.controls"
}

# label_ink DPI TEXT: the ink of one label's text inside its control,
# "WIDTH HEIGHT INK_RIGHT INK_HEIGHT" in pixels, from the capture.
label_ink() {
    local line rect left top right bottom x y
    line=$(grep -F "class=Static " "$E2E_WORK/dialog-$1.controls" | grep -F "visible=1 " |
        grep -F -- "text=$2" | head -n1)
    [ -n "$line" ] || return 1
    rect=$(sed 's/.* rect=\([-0-9,]*\) .*/\1/' <<<"$line")
    IFS=, read -r left top right bottom <<<"$rect"
    read -r x y _ _ <"$E2E_WORK/dialog-$1.geometry"
    convert "$E2E_WORK/settings-dialog-$1.png" -crop "$((right - left))x$((bottom - top))+$((x + left))+$((y + top))" \
        +repage -colorspace gray -threshold 50% -negate "$E2E_WORK/label-$1.png"
    # The trimmed box of the ink: WxH+X+Y.
    local box
    box=$(convert "$E2E_WORK/label-$1.png" -format '%@' info:)
    local w h bx
    w=${box%%x*}
    h=${box#*x}
    h=${h%%+*}
    bx=$(cut -d+ -f2 <<<"$box")
    echo "$((right - left)) $((bottom - top)) $((bx + w)) $h"
}

dpi=$(probe dpi)
e2e_check "a fresh prefix runs at 96 DPI ($dpi)" test "$dpi" = dpi=96
dpi_dialog 96

# Both places Wine has read the value from.
WINEDEBUG=-all "$E2E_WRAPPER" "$E2E_PREFIX" reg add 'HKCU\Control Panel\Desktop' \
    /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
WINEDEBUG=-all "$E2E_WRAPPER" "$E2E_PREFIX" reg add \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
e2e_wait_wineserver_gone
dpi=$(probe dpi)
e2e_check "the prefix now runs at 144 DPI ($dpi)" test "$dpi" = dpi=144
dpi_dialog 144

read -r width96 height96 <<<"$(client_size 96)"
read -r width144 height144 <<<"$(client_size 144)"
e2e_note "dialog client area: ${width96}x${height96} at 96 DPI, ${width144}x${height144} at 144 DPI"
for pair in "width $width96 $width144" "height $height96 $height144"; do
    read -r what small large <<<"$pair"
    e2e_check "the dialog's $what grows by half (from $small to $large)" \
        test $((large * 100)) -ge $((small * 135)) -a $((large * 100)) -le $((small * 165))
done

# Every visible control lies inside the dialog's client area.
while read -r line; do
    rect=$(sed 's/.* rect=\([-0-9,]*\) .*/\1/' <<<"$line")
    IFS=, read -r left top right bottom <<<"$rect"
    e2e_check "inside the dialog at 144 DPI: $(sed 's/ rect=.*//; s/^child //' <<<"$line") ($rect)" \
        test "$left" -ge 0 -a "$top" -ge 0 -a "$right" -le "$width144" -a "$bottom" -le "$height144"
done < <(grep '^child .* visible=1 ' "$E2E_WORK/dialog-144.controls")

# Each label's text is whole (its ink ends before its control's right edge,
# where a cut would run on to it) and drawn in the larger font.
labels=$(grep -F 'class=Static ' "$E2E_WORK/dialog-144.controls" | grep -F 'visible=1 ' |
    sed -n 's/.* text=\(.\+\)$/\1/p')
[ -n "$labels" ] || e2e_fail "the probe lists no labels of the dialog"
while read -r label; do
    read -r cw96 ch96 right96 ink96 <<<"$(label_ink 96 "$label")"
    read -r cw144 ch144 right144 ink144 <<<"$(label_ink 144 "$label")"
    e2e_check "\"$label\" at 144 DPI: its ink (to x $right144) ends inside its ${cw144}x${ch144} control" \
        test "$ink144" -gt 0 -a "$right144" -lt "$cw144"
    e2e_check "\"$label\" is drawn larger at 144 DPI (ink $ink96 then $ink144 pixels high)" \
        test $((ink144 * 100)) -ge $((ink96 * 130))
done <<<"$labels"
e2e_finish
rm -rf "$E2E_PREFIX"
