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

# soak_memory_levels SAMPLES REBUILDS FROM: for each stretch between two
# rebuilds (and after the last) that starts at second FROM or later, "start
# level highest" of resident memory in KiB: the level just after its
# rebuild (REBUILDS holds "second rss_kib" a rebuild) and the highest of it
# and the samples up to the next rebuild. A rebuild's own sample, taken just
# before it, belongs to the stretch it ends.
soak_memory_levels() {
    awk -v from="$3" '
        FNR == NR { if ($1 >= from) { starts[++n] = $1; low[n] = $2; high[n] = $2 } next }
        /^#/ { next }
        {
            for (k = n; k > 0 && $1 <= starts[k]; k--) {}
            if (k > 0 && $2 > high[k]) high[k] = $2
        }
        END { for (k = 1; k <= n; k++) print starts[k], low[k], high[k] }
    ' "$2" "$1"
}

# soak_memory_trend LEVELS: "count first last rebuild_rise minute_rise
# step": how many levels, the first and the last level, the rise a rebuild
# of the levels and of the highest samples (of the stretches a whole
# minute long), and the step: the largest rise from one level to the next
# where it is over 2 % of the first (else 0).
# A rise a rebuild is the median of the slopes between every two levels on
# the same side of the step: the levels wobble by a MB or two, which the
# median of many pairs outweighs, and the step counts in none of them.
soak_memory_trend() {
    awk '
        function median(a, m,   i, j, t) {
            if (m == 0) return 0
            for (i = 2; i <= m; i++)
                for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
        }
        # The median slope of v between two stretches from first to last on
        # the same side of the step.
        function slope(v, first, last,   i, j, m, s) {
            m = 0
            for (i = first; i < last; i++)
                for (j = i + 1; j <= last; j++)
                    if (j <= at || i > at) s[++m] = (v[j] - v[i]) / (j - i)
            return median(s, m)
        }
        { n++; low[n] = $2; high[n] = $3 }
        END {
            step = 0
            at = n
            for (k = 2; k <= n; k++)
                if (low[k] - low[k - 1] > step) { step = low[k] - low[k - 1]; at = k - 1 }
            # A rise the samples wobble by is no step.
            if (step <= low[1] * 0.02) { step = 0; at = n }
            # The first stretch is shorter than a minute and the last one is
            # cut short by the end of the run: their highest samples come
            # early, and count only where there is nothing else.
            minuteRise = (n > 3) ? slope(high, 2, n - 1) : slope(high, 1, n)
            printf "%d %d %d %d %d %d\n", n, low[1], low[n], slope(low, 1, n), minuteRise, step
        }
    ' "$1"
}
