#!/usr/bin/env bash
# How far apart a window manager's sizes come while a user drags the frame's
# corner, and what a drag costs with the shell's settle wait: under openbox
# and under xfwm4, each on a private display, the demo's drag probe is sized
# by xdotool drags at three mouse rates (125, 60 and 30 motions a second),
# out and back again. Prints per window manager and rate the gaps between
# the sizes of one drag as the X server reports them (median, largest) and
# as the program takes them, the resets per drag, and the time from a drag's
# last size to its reset; appends them to $PARALLAX_BENCH_RESULTS.
#   drag-sizes.sh PROBE_EXE RUN_DIR WINE_WRAPPER PREFIX
set -euo pipefail
probe=$1 run_dir=$2 wine=$3 prefix=$4
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
results=${PARALLAX_BENCH_RESULTS:-/dev/null}
drags_per_rate=${PARALLAX_BENCH_DRAGS:-4}
work=$(pwd)/drag-sizes.work
rm -rf "$work"
mkdir -p "$work"

now_us() { date +%s%6N; }

# frame_corner WINDOW: the bottom-right corner of the frame the window
# manager draws around WINDOW, two pixels in.
frame_corner() {
    local parent
    parent=$(xwininfo -tree -id "$1" | awk '/Parent window id/{print $4}')
    xwininfo -id "$parent" | awk '
        /Absolute upper-left X/ {x = $NF}
        /Absolute upper-left Y/ {y = $NF}
        /^ +Width:/ {w = $NF}
        /^ +Height:/ {h = $NF}
        END {print x + w - 2, y + h - 2}'
}

# drag WINDOW INTERVAL_S DX DY LOG: one drag of the frame's corner in 40
# motions, one each INTERVAL_S, by DX, DY pixels each, as one xdotool run so
# that the motions keep their pace; its start and end go into LOG.
drag() {
    local window=$1 interval=$2 dx=$3 dy=$4 log=$5 x y step args=()
    read -r x y <<<"$(frame_corner "$window")"
    for step in $(seq 40); do
        args+=(mousemove $((x + dx * step)) $((y + dy * step)) sleep "$interval")
    done
    xdotool mousemove "$x" "$y" sleep 0.2 mousedown 1 sleep 0.2
    local start
    start=$(now_us)
    xdotool "${args[@]}"
    echo "drag $interval $start $(now_us)" >>"$log"
    xdotool sleep 0.2 mouseup 1
}

# run_window_manager NAME: the probe under that window manager, dragged;
# the sizes the window manager gives the window are read off the X server
# as they come (xev), the sizes and resets of the program from its output.
run_window_manager() (
    local wm=$1 log=$work/$1.txt window
    # shellcheck source=../../tools/virtual-display.sh
    source "$tools/virtual-display.sh"
    WINEPREFIX=$prefix timeout 30 wineserver -w >/dev/null 2>&1 || true
    PARALLAX_WINDOW_MANAGER=$wm start_virtual_display "$prefix"
    : >"$log"
    # The probe ends itself once the drags are done: 9 s per drag of each
    # rate covers them with room to spare.
    (cd "$run_dir" && "$wine" "$prefix" "$probe" $((8 + 9 * drags_per_rate))) >"$work/$wm-probe.txt" 2>"$work/$wm-probe.err" &
    local probe_pid=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^main$' | head -n1)
    stdbuf -oL xev -id "$window" -event structure 2>/dev/null | perl -MTime::HiRes=time -ne '
        BEGIN { $| = 1 }
        $configure = 1 if /^ConfigureNotify/;
        if ($configure && /width (\d+), height (\d+)/) {
            printf "xsize %d %d %d\n", time * 1e6, $1, $2 if "$1 $2" ne $last;
            $last = "$1 $2";
            $configure = 0;
        }' >"$work/$wm-x.txt" &
    local xev_pid=$!
    sleep 3
    for interval in 0.008 0.016 0.033; do
        for i in $(seq "$drags_per_rate"); do
            if [ $((i % 2)) -eq 1 ]; then
                drag "$window" "$interval" 3 2 "$log"
            else
                drag "$window" "$interval" -3 -2 "$log"
            fi
            sleep 1.5
        done
    done
    wait "$probe_pid" || { echo "drag probe failed under $wm" >&2; tail -n 20 "$work/$wm-probe.err" >&2; exit 1; }
    kill "$xev_pid" $(pgrep -x xev -P "$$") >/dev/null 2>&1 || true
)

for wm in openbox xfwm4; do
    run_window_manager "$wm"
done

# One stream per window manager: "wm NAME", its drags, then the events of
# the X server and of the program, in time order.
for wm in openbox xfwm4; do
    echo "wm $wm"
    cat "$work/$wm.txt"
    sort -k2,2n "$work/$wm-x.txt" "$work/$wm-probe.txt" | grep -E '^(xsize|size|reset) '
done | awk -v results="$results" '
function line(text) { print text; print text >> results }
function median(a, n,    i, j, t, b) {
    if (n == 0) return 0
    for (i = 1; i <= n; i++) b[i] = a[i]
    for (i = 2; i <= n; i++) { t = b[i]; for (j = i - 1; j >= 1 && b[j] > t; j--) b[j + 1] = b[j]; b[j + 1] = t }
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
}
function maximum(a, n,    i, m) { m = 0; for (i = 1; i <= n; i++) if (a[i] > m) m = a[i]; return m }
$1 == "wm" { w = ++nw; name[w] = $2; nd[w] = 0; ne[w] = 0; next }
$1 == "drag" { d = ++nd[w]; rate[w, d] = $2; start[w, d] = $3; next }
{ ++ne[w]; kind[w, ne[w]] = $1; when[w, ne[w]] = $2 }
END {
    line("## window-manager drags of the frame corner, 40 motions each: the gaps between the sizes of one drag, resets per drag")
    line(sprintf("%-24s | %5s | %-25s | %-14s | %-8s | %s", "window manager, motions", "drags", "gap at the X server", "gap in program", "resets", "last size to reset"))
    line(sprintf("%-24s | %5s | %-25s | %-14s | %-8s | %s", "", "", "median, max (sizes)", "max", "per drag", "median"))
    for (w = 1; w <= nw; w++) {
        split("0.008 0.016 0.033", rates, " ")
        for (r = 1; r in rates; r++) {
            nx = 0; np = 0; nl = 0; drags = 0; rmin = 1e9; rmax = 0; sizes = 0
            delete xg; delete pg; delete lag
            for (d = 1; d <= nd[w]; d++) {
                if (rate[w, d] != rates[r]) continue
                drags++
                until_t = d < nd[w] ? start[w, d + 1] : 1e18
                lastx = 0; lastp = 0; resets = 0; reset_t = 0
                for (k = 1; k <= ne[w]; k++) {
                    t = when[w, k]
                    if (t < start[w, d] || t >= until_t) continue
                    if (kind[w, k] == "xsize") { if (lastx) xg[++nx] = (t - lastx) / 1000; lastx = t; sizes++ }
                    if (kind[w, k] == "size") { if (lastp) pg[++np] = (t - lastp) / 1000; lastp = t }
                    if (kind[w, k] == "reset") { resets++; reset_t = t }
                }
                if (resets < rmin) rmin = resets
                if (resets > rmax) rmax = resets
                if (reset_t && lastp) lag[++nl] = (reset_t - lastp) / 1000
            }
            if (!drags) continue
            line(sprintf("%-24s | %5d | %6.1f, %6.1f ms (%4d) | %9.1f ms | %-8s | %.1f ms", name[w] ", every " rates[r] * 1000 " ms",
                drags, median(xg, nx), maximum(xg, nx), sizes, maximum(pg, np),
                rmin == rmax ? rmin : rmin " to " rmax, median(lag, nl)))
        }
    }
    line("gap at the X server: between two sizes the window manager gives the window in one drag, as")
    line("the X server reports them; in program: between two WM_SIZE of the drag, as the program takes")
    line("them between frames. A drag costs one reset while no gap at the X server reaches the settle")
    line("wait; last size to reset: from the last WM_SIZE of the drag to the reset (the wait, then the")
    line("reset itself).")
}'
