# shellcheck shell=bash
# Helpers of the window and device lifecycle scripts, sourced after lib.sh
# and dialog-common.sh.
#
# A script runs on the test display with openbox, or, when
# PARALLAX_E2E_WINDOW_MANAGER names another window manager (or "none": Xvfb
# alone), on a private display of its own with that window manager
# (tools/virtual-display.sh), stopped again when the script ends.

lifecycle_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)

# lifecycle_init RUN_DIR WINE_WRAPPER PREFIX: e2e_init on the display of the
# window manager the test asks for.
lifecycle_init() {
    LIFECYCLE_WINDOW_MANAGER=${PARALLAX_E2E_WINDOW_MANAGER:-openbox}
    LIFECYCLE_OWN_DISPLAY=
    if [ "$LIFECYCLE_WINDOW_MANAGER" != openbox ]; then
        # Started before e2e_init, so that the display and its window manager
        # do not carry the run's marker and do not count as left behind.
        # shellcheck source=../../tools/virtual-display.sh
        source "$lifecycle_tools/virtual-display.sh"
        # No Wine server of an earlier test may still hold the old display.
        WINEPREFIX=$3 timeout 30 wineserver -w >/dev/null 2>&1 || true
        PARALLAX_WINDOW_MANAGER=$LIFECYCLE_WINDOW_MANAGER start_virtual_display "$3"
        LIFECYCLE_OWN_DISPLAY=1
    fi
    e2e_init "$@"
    if [ -n "$LIFECYCLE_OWN_DISPLAY" ]; then
        trap lifecycle_cleanup EXIT
    fi
    e2e_note "window manager: $LIFECYCLE_WINDOW_MANAGER on $DISPLAY"
}

# The run's clean-up, then the private display's.
lifecycle_cleanup() {
    local status=$?
    set +e
    # e2e_cleanup reads the script's status and ends with it: in a subshell,
    # so that the display is stopped after it.
    (exit "$status")
    (e2e_cleanup)
    stop_virtual_display
    exit "$status"
}

lifecycle_covers_screen() {
    e2e_program_running || e2e_fail "parallax.exe ended while fullscreen was expected"
    [ "$(e2e_geometry "$E2E_WINDOW")" = "0 0 $E2E_SCREEN_WIDTH $E2E_SCREEN_HEIGHT" ]
}

# lifecycle_client_at X Y WIDTH HEIGHT: the client area stands there.
lifecycle_client_at() {
    e2e_program_running || e2e_fail "parallax.exe ended while its window was expected"
    [ "$(e2e_client_geometry)" = "$*" ]
}

# Some window managers (xfwm4) shift a window by a pixel when they draw its
# frame again after fullscreen presentation; the program puts it back where
# it stood, and this is the slack of the window manager's own placement.
LIFECYCLE_PLACE_SLACK=2

# lifecycle_client_near X Y WIDTH HEIGHT: the client area has that size and
# stands there within the slack.
lifecycle_client_near() {
    e2e_program_running || e2e_fail "parallax.exe ended while its window was expected"
    local x y width height dx dy
    read -r x y width height <<<"$(e2e_client_geometry)"
    [ "${width}x${height}" = "${3}x${4}" ] || return 1
    dx=$((x - $1))
    dy=$((y - $2))
    [ "${dx#-}" -le "$LIFECYCLE_PLACE_SLACK" ] && [ "${dy#-}" -le "$LIFECYCLE_PLACE_SLACK" ]
}

lifecycle_wait_fullscreen() {
    e2e_wait_until 20 "the window to cover the screen" lifecycle_covers_screen
}

# lifecycle_wait_client_at "X Y WIDTH HEIGHT"
lifecycle_wait_client_at() {
    e2e_wait_until 20 "the client area at $1 (now $(e2e_client_geometry))" lifecycle_client_at $1
}

# lifecycle_wait_client_near "X Y WIDTH HEIGHT"
lifecycle_wait_client_near() {
    e2e_wait_until 20 "the client area at $1 (now $(e2e_client_geometry))" lifecycle_client_near $1
}

# Without a window manager nobody announces the active window: the window
# that has the keyboard focus is the active one.
lifecycle_is_active() {
    if [ "$LIFECYCLE_WINDOW_MANAGER" = none ]; then
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$E2E_WINDOW" ]
    else
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$E2E_WINDOW" ]
    fi
}

# Without a window manager no ICCCM state is kept: a window that is mapped
# is shown, one that is not is minimised.
lifecycle_window_shown() {
    if [ "$LIFECYCLE_WINDOW_MANAGER" = none ]; then
        xwininfo -id "$E2E_WINDOW" 2>/dev/null | grep -q 'IsViewable'
    else
        e2e_window_state_is Normal
    fi
}

# lifecycle_expect_shown WHEN: the window is not minimised, has the
# activation (a fullscreen device's window that loses it is minimised) and
# presents new frames.
lifecycle_expect_shown() {
    local presents
    presents=$(e2e_presents)
    lifecycle_window_shown || e2e_fail "the window is minimised, $1"
    e2e_wait_until_quiet 5 lifecycle_is_active ||
        e2e_fail "the window lost the activation to $(xdotool getactivewindow 2>&1), $1"
    e2e_wait_until_quiet 10 e2e_count_above 'd3d9_device_Present' $((presents + 3)) ||
        e2e_fail "no frames are drawn, $1"
}

# lifecycle_expect_no_box WHEN: no message box or other window of the
# program stands.
lifecycle_expect_no_box() {
    dialog_only_main_window || e2e_fail "a window of the program besides the main window $1"
}

# The stacking order the window manager keeps, bottom first, as decimal ids.
lifecycle_stacking() {
    local id
    for id in $(xprop -root -notype _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -oE '0x[0-9a-fA-F]+'); do
        echo $((id))
    done
}

# lifecycle_above A B: window A stands above window B.
lifecycle_above() {
    local order position_a= position_b= index=0
    for order in $(lifecycle_stacking); do
        [ "$order" = "$1" ] && position_a=$index
        [ "$order" = "$2" ] && position_b=$index
        index=$((index + 1))
    done
    [ -n "$position_a" ] && [ -n "$position_b" ] && [ "$position_a" -gt "$position_b" ]
}
