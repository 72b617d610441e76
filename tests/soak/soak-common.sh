# shellcheck shell=bash
# Helpers of the long checks, sourced after tests/e2e/lib.sh and its
# dialog-common.sh: the program's Linux process, its figures as Windows keeps
# them (through process_figures.exe in the same Wine session), and the check
# that no message box ever stood.

SOAK_FIGURES_EXE=${PARALLAX_PROCESS_FIGURES:-}

# The Linux process that runs parallax.exe (one of those this run started).
soak_program_pid() {
    local pid
    for pid in $(e2e_marked_processes); do
        if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qi 'parallax\.exe'; then
            echo "$pid"
            return 0
        fi
    done
    return 1
}

# Resident memory of the program in KiB.
soak_rss_kib() {
    awk '/^VmRSS:/{print $2}' "/proc/$1/status" 2>/dev/null
}

# soak_figures: "handles=.. gdi=.. user=.. threads=.. workingset=.. private=..".
soak_figures() {
    [ -n "$SOAK_FIGURES_EXE" ] && [ -f "$SOAK_FIGURES_EXE" ] || return 1
    PARALLAX_WINE_OUTPUT= WINEDEBUG=-all timeout 30 "$E2E_WRAPPER" "$E2E_PREFIX" \
        "$SOAK_FIGURES_EXE" parallax.exe 2>/dev/null | tr -d '\r' | tail -n1
}

# soak_field LINE NAME: the value of NAME in a figures line.
soak_field() {
    tr ' ' '\n' <<<"$1" | awk -F= -v name="$2" '$1 == name {print $2}'
}

# Top-level X windows on the screen: a leak of windows shows here.
soak_x_windows() {
    xwininfo -root -children 2>/dev/null | grep -c '^ *0x' || true
}

# soak_no_box: no message box, of the shell ("main") or of the effect
# ("ERROR"), stands anywhere; the dialog is allowed while it is meant to be up.
soak_no_box() {
    local window name width height
    for window in $(xdotool search --onlyvisible --class '^parallax\.exe$' 2>/dev/null); do
        [ "$window" = "$E2E_WINDOW" ] && continue
        read -r _ _ width height <<<"$(e2e_geometry "$window")"
        [ "${width:-0}" -le 1 ] && [ "${height:-0}" -le 1 ] && continue
        name=$(xdotool getwindowname "$window" 2>/dev/null || true)
        [ "$name" = "${SOAK_ALLOWED_WINDOW:-}" ] && continue
        echo "a window \"$name\" (${width}x${height}) stands beside the program" >&2
        e2e_screenshot unexpected-box >/dev/null
        return 1
    done
    return 0
}

soak_expect_no_box() {
    e2e_check "no message box: $1" soak_no_box
}
