# Sourced by the run and test scripts: starts a private Xvfb (1024x768x24,
# -noreset, a free display number chosen by the server itself) with a window
# manager, exports DISPLAY, and stops both, with the Wine prefix's server, on
# exit. The window manager is PARALLAX_WINDOW_MANAGER (openbox by default;
# xfwm4 is installed too; "none" runs Xvfb alone).
#   start_virtual_display PREFIX_DIR
start_virtual_display() {
    local prefix=$1
    local fdfile
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$fdfile" ] && break
        sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$fdfile")"
    rm -f "$fdfile"
    start_window_manager "${PARALLAX_WINDOW_MANAGER:-openbox}"
    VIRTUAL_DISPLAY_PREFIX=$prefix
    trap stop_virtual_display EXIT
}

# start_window_manager NAME: starts the window manager on DISPLAY and sets
# WINDOW_MANAGER_PID; waits until it has announced itself on the root window
# (_NET_SUPPORTING_WM_CHECK), so that the first window is already managed.
start_window_manager() {
    case "$1" in
    openbox) openbox >/dev/null 2>&1 & ;;
    # xfwm4 reads its settings through xfconfd on a session bus of its own,
    # which ends with it; without compositing, no session manager, no
    # accessibility bus, and settings kept in a folder of the display's own.
    xfwm4)
        WINDOW_MANAGER_HOME=$(mktemp -d)
        NO_AT_BRIDGE=1 XDG_CONFIG_HOME=$WINDOW_MANAGER_HOME XDG_CACHE_HOME=$WINDOW_MANAGER_HOME \
            dbus-run-session -- xfwm4 --compositor=off --sm-client-disable >/dev/null 2>&1 &
        ;;
    # Xvfb alone: nothing manages the windows.
    none)
        WINDOW_MANAGER_PID=
        return 0
        ;;
    *) "$1" >/dev/null 2>&1 & ;;
    esac
    WINDOW_MANAGER_PID=$!
    for _ in $(seq 100); do
        xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
}

stop_virtual_display() {
    if [ -n "${VIRTUAL_DISPLAY_PREFIX:-}" ] && [ -d "$VIRTUAL_DISPLAY_PREFIX" ]; then
        WINEPREFIX=$VIRTUAL_DISPLAY_PREFIX wineserver -k >/dev/null 2>&1 || true
    fi
    # A window manager started through a session bus runs as its child.
    if [ -n "${WINDOW_MANAGER_PID:-}" ]; then
        kill $(pgrep -P "$WINDOW_MANAGER_PID") >/dev/null 2>&1 || true
    fi
    kill "${WINDOW_MANAGER_PID:-}" "${XVFB_PID:-}" >/dev/null 2>&1 || true
    wait "${WINDOW_MANAGER_PID:-}" "${XVFB_PID:-}" 2>/dev/null || true
    [ -n "${WINDOW_MANAGER_HOME:-}" ] && rm -rf "$WINDOW_MANAGER_HOME"
    return 0
}
