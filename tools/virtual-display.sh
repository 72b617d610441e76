# Sourced by the run and test scripts: starts a private Xvfb (1024x768x24,
# -noreset, a free display number chosen by the server itself) with openbox,
# exports DISPLAY, and stops both, with the Wine prefix's server, on exit.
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
    openbox >/dev/null 2>&1 &
    OPENBOX_PID=$!
    VIRTUAL_DISPLAY_PREFIX=$prefix
    trap stop_virtual_display EXIT
}

stop_virtual_display() {
    if [ -n "${VIRTUAL_DISPLAY_PREFIX:-}" ] && [ -d "$VIRTUAL_DISPLAY_PREFIX" ]; then
        WINEPREFIX=$VIRTUAL_DISPLAY_PREFIX wineserver -k >/dev/null 2>&1 || true
    fi
    kill "${OPENBOX_PID:-}" "${XVFB_PID:-}" >/dev/null 2>&1 || true
    wait "${OPENBOX_PID:-}" "${XVFB_PID:-}" 2>/dev/null || true
}
