# shellcheck shell=bash
# Helpers of the "Direct3D Settings" scripts, sourced after lib.sh.
#
# The dialog is found by its X title, which is its caption. Device creation
# and release are read from Wine's +d3d9 trace: "Created device" when
# CreateDevice succeeds, "d3d9_device_Release ... refcount to 0" when the
# last reference goes, which also means every resource made on the device is
# gone (each one holds a reference while it lives). Calls of the device's
# Create... methods stand for the resources the hooks make.

DIALOG_TITLE='Direct3D Settings'

# lib.sh keeps only the lines its own checks read; these scripts read more.
E2E_LOG_FILTER="$E2E_LOG_FILTER|Created device|d3d9_device_Release [0-9A-Fa-f]+ decreasing refcount to 0\\.|d3d9_device_Create[A-Za-z]+ "

DIALOG_CREATED='d3d9_CreateDevice Created device'
DIALOG_RELEASED='d3d9_device_Release [0-9A-Fa-f]+ decreasing refcount to 0\.'
DIALOG_RESOURCE_MADE='d3d9_device_Create[A-Za-z]+ '

# Enough presents that WM_PAINT repaints of a paused loop cannot make them up.
DIALOG_RESUMED_FRAMES=50

dialog_find() {
    xdotool search --onlyvisible --name "^${DIALOG_TITLE}\$" 2>/dev/null | head -n1
}

dialog_shown() {
    e2e_program_running || e2e_fail "parallax.exe ended while the dialog was expected"
    DIALOG_WINDOW=$(dialog_find)
    [ -n "$DIALOG_WINDOW" ]
}

dialog_gone() {
    [ -z "$(dialog_find)" ]
}

# dialog_wait_open [SECONDS]: sets DIALOG_WINDOW.
dialog_wait_open() {
    e2e_wait_until "${1:-20}" "a window titled \"$DIALOG_TITLE\"" dialog_shown
    e2e_note "ok: the window \"$DIALOG_TITLE\" is open ($DIALOG_WINDOW)"
}

dialog_wait_closed() {
    e2e_wait_until "${1:-20}" "the window \"$DIALOG_TITLE\" to close" dialog_gone
    e2e_note "ok: the dialog is closed"
}

dialog_focus() {
    e2e_focus_window "$DIALOG_WINDOW" "the dialog window $DIALOG_WINDOW"
}

# dialog_press KEY [MODIFIER...]: like e2e_press, into the dialog.
dialog_press() {
    dialog_focus
    e2e_hold_key "$@"
}

# dialog_click_unit X Y: a click at a point of the dialog template, in dialog
# units; the X window of the dialog is its client area, 289x302 units.
dialog_click_unit() {
    local x y width height
    read -r x y width height <<<"$(e2e_geometry "$DIALOG_WINDOW")"
    dialog_focus
    xdotool mousemove $((x + $1 * width / 289)) $((y + $2 * height / 302)) sleep 0.1 click 1
}

# Centres of the two buttons of the template (86,286 and 152,286, 50x14).
dialog_click_ok() {
    dialog_click_unit 111 293
}

dialog_click_cancel() {
    dialog_click_unit 177 293
}

dialog_open_by_f2() {
    e2e_press F2
    dialog_wait_open
}

# File is the first item of the menu bar; "Config &display..." the first
# item of its popup.
dialog_open_by_menu() {
    local x y width height
    e2e_click_window 12 9
    e2e_wait_popup
    read -r x y width height <<<"$(e2e_geometry "$E2E_POPUP")"
    xdotool mousemove $((x + 25)) $((y + 10)) sleep 0.1 click 1
    dialog_wait_open
}

dialog_creations() {
    e2e_count "$DIALOG_CREATED"
}

dialog_releases() {
    e2e_count "$DIALOG_RELEASED"
}

dialog_presents_unchanged_for_a_while() {
    local before
    before=$(e2e_presents)
    sleep 0.5
    [ "$(e2e_presents)" -eq "$before" ]
}

# The frame loop stands still: the number of presents stops growing. A
# running loop presents hundreds of frames a second and never gets here.
dialog_expect_frames_stopped() {
    if ! e2e_wait_until_quiet 10 dialog_presents_unchanged_for_a_while; then
        e2e_fail "frames go on being presented while the dialog is open ($(e2e_presents) so far)"
    fi
    e2e_note "ok: no frame is presented while the dialog is open"
}

# dialog_expect_frames_resume PRESENTS: the loop presents frames again after
# the count PRESENTS, and the client area shows the scene.
dialog_expect_frames_resume() {
    e2e_wait_presents_after $(($1 + DIALOG_RESUMED_FRAMES))
    e2e_note "ok: frames are presented again ($(e2e_presents) presents)"
    e2e_wait_scene
    e2e_note "ok: the client area shows the scene"
}

# Log lines with their numbers, for checks of order.
dialog_log_lines() {
    grep -naE "$1" "$E2E_LOG" | cut -d: -f1
}

# dialog_resources_after_creation N: the resources made between device
# creation number N and the first present that follows it.
dialog_resources_after_creation() {
    awk -v n="$1" -v created="$DIALOG_CREATED" -v made="$DIALOG_RESOURCE_MADE" '
        $0 ~ created { seen++; next }
        seen == n && /d3d9_device_Present/ { exit }
        seen == n && $0 ~ made { count++ }
        END { print count + 0 }' "$E2E_LOG"
}

# dialog_resource_kinds_after_creation N: the kinds of resource made between
# device creation number N and the first present that follows it, one line
# each (the method and its arguments without object addresses), sorted and
# without repeats. Scratch objects a loader makes and drops on the way are
# kinds it also keeps, so a rebuild that takes the media from memory makes
# the same kinds with fewer such repeats.
dialog_resource_kinds_after_creation() {
    awk -v n="$1" -v created="$DIALOG_CREATED" -v made="$DIALOG_RESOURCE_MADE" '
        $0 ~ created { seen++; next }
        seen == n && /d3d9_device_Present/ { exit }
        seen == n && $0 ~ made && / iface / { print }' "$E2E_LOG" |
        sed -E 's/^.*(d3d9_device_Create[A-Za-z]+) /\1 /; s/[a-z_]+ [0-9A-Fa-f]{16}(, |\.$)//g' |
        sort -u
}

# dialog_only_main_window: no other top-level window of the program is
# visible (a message box would carry the caption "main" and the class of the
# program).
dialog_only_main_window() {
    local window width height
    for window in $(xdotool search --onlyvisible --class '^parallax\.exe$' 2>/dev/null); do
        [ "$window" = "$E2E_WINDOW" ] && continue
        # Wine keeps a few invisible helper windows mapped at 1x1.
        read -r _ _ width height <<<"$(e2e_geometry "$window")"
        [ "$width" -le 1 ] && [ "$height" -le 1 ] && continue
        echo "unexpected window $window \"$(xdotool getwindowname "$window" 2>/dev/null)\" ${width}x${height}" >&2
        return 1
    done
}

dialog_covers_screen() {
    [ "$(e2e_geometry "$E2E_WINDOW")" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT" ] &&
        [ "$(e2e_client_geometry)" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT" ]
}

# The "&Fullscreen" radio button of the template (16,83, 98x15), on its text.
dialog_click_fullscreen() {
    dialog_click_unit 40 90
}

# dialog_window_at GEOMETRY: the program's window has that place and size
# (as e2e_geometry gives it) around a 512x512 client area.
dialog_window_at() {
    [ "$(e2e_geometry "$E2E_WINDOW")" = "$1" ] && e2e_client_size_is 512 512
}
