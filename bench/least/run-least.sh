#!/usr/bin/env bash
# The demo against the least program that shows the same content (the same
# effect, meshes and maps through the same loaders, the same draws; no shell,
# dialog, cache or overlay): PAIRS pairs of fresh processes on the same
# display, each running the same script (start-up, grow and shrink, Alt+Enter
# each way, a rebuild, the frame rate). What the demo takes beyond the least
# program is our own cost, not the content's. Prints the ratios with their
# goal, then where the rest goes, and appends it all to
# $PARALLAX_BENCH_RESULTS.
#   run-least.sh PROBE_EXE LEAST_EXE RUN_DIR WINE_WRAPPER PREFIX
set -euo pipefail
probe=$1 least=$2
# shellcheck source=../common/fresh-process.sh
source "$(dirname "$0")/../common/fresh-process.sh"
run_with "$3" "$4" "$5"
start_work demo-against-least
run_pairs "$probe" "$least" least

awk -v pairs="$pairs" -v work="$work" -v results="$results" '
function sorted_mid(a, n,    i, j, t, b) {
    for (i = 1; i <= n; i++) b[i] = a[i]
    for (i = 2; i <= n; i++) { t = b[i]; for (j = i - 1; j >= 1 && b[j] > t; j--) b[j + 1] = b[j]; b[j + 1] = t }
    lo = b[1]; hi = b[n]
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
}
# Every figure of one process, the mean where it comes more than once.
function load(file, side, i,    line, f, sum, count, k) {
    split("", sum); split("", count)
    while ((getline line < file) > 0) {
        split(line, f, " ")
        if (f[1] == "figure") { sum[f[2]] += f[3]; count[f[2]]++ }
        if (f[1] == "clock") at[side, i, f[2]] = f[3]
    }
    close(file)
    for (k in sum) v[side, i, k] = sum[k] / count[k]
    v[side, i, "launch"] = (at[side, i, "shown"] - at[side, i, "launch"]) / 1000
    if ((side, i, "frames_per_second") in v) v[side, i, "frame"] = 1000 / v[side, i, "frames_per_second"]
}
function out(text) { print text; print text >> results }
function mid(side, name,    i, a) { for (i = 1; i <= pairs; i++) a[i] = v[side, i, name] + 0; return sorted_mid(a, pairs) }
function span(side, from, to,    i, a) {
    for (i = 1; i <= pairs; i++) a[i] = (at[side, i, to] - at[side, i, from]) / 1000
    return sorted_mid(a, pairs)
}
function ratio(name, label, goal,    i, r, m, least, most, verdict) {
    for (i = 1; i <= pairs; i++) r[i] = v["demo", i, name] / v["least", i, name]
    m = sorted_mid(r, pairs)
    least = lo; most = hi
    verdict = goal == "" ? "report" : (m <= goal + 0 ? "met" : "not met")
    out(sprintf("%-46s | %5.2fx (min %.2f, max %.2f; %.1f / %.1f ms, %d pairs) | goal %s | %s", label, m,
        least, most, mid("demo", name), mid("least", name), pairs, goal == "" ? "report" : "<= " goal "x", verdict))
}
function row(label, d, l) { out(sprintf("%-46s | %8.1f | %8.1f | %+8.1f", label, d, l, d - l)) }
BEGIN {
    for (i = 1; i <= pairs; i++) { load(work "/demo-" i ".txt", "demo", i); load(work "/least-" i ".txt", "least", i) }
    out("## demo against the least program with the same content (median of " pairs " pairs of fresh processes)")
    ratio("launch", "launch to first frame shown, demo / least", "1.15")
    ratio("resize", "window resize (to the first frame at new size)", "1.15")
    ratio("fullscreen", "Alt+Enter to fullscreen (+ first frame)", "1.15")
    ratio("windowed", "Alt+Enter to window (+ first frame)", "1.15")
    ratio("frame", "frame, ms (from the frame rate)", "1.15")
    ratio("dialog_ok", "dialog OK / the rebuild of the least program", "")

    out("## where the rest goes, ms (median) | demo | least | extra")
    split("launch:main:before main (process, DLLs)|main:window:Direct3D object, enumeration, window|window:device:device creation|device:loaded:CreateDeviceResources|loaded:restored:RestoreDeviceResources|restored:loop:rest of Create, loop entered|loop:presented:first frame, drawn and Present|presented:shown:first frame, queued work done", rows, "|")
    for (r = 1; r in rows; r++) { split(rows[r], p, ":"); row("start-up: " p[3], span("demo", p[1], p[2]), span("least", p[1], p[2])) }
    split("texture_height.bmp|texture_normal.bmp|mesh_t-pot.x|mesh_map.x|effect_hlsl.fx", loads, "|")
    rest = mid("demo", "load_rest_of_create")
    for (r = 1; r in loads; r++) row("  create: load " loads[r], mid("demo", "load_" loads[r]), mid("least", "load_" loads[r]))
    out(sprintf("%-46s | %8.1f |          |", "  create: the rest (declaration, font atlas)", rest))
    out(sprintf("%-46s | %8.1f | (the shell waits for the size to settle)", "resize: wait before the reset", mid("demo", "resize_settle_wait")))
    split("finish_queued:frames still queued|invalidate:invalidate|reset_call:Reset|restore:restore", rp, "|")
    for (r = 1; r in rp; r++) { split(rp[r], p, ":"); row("resize: " p[2], mid("demo", "resize_path_" p[1]), mid("least", "resize_path_" p[1])) }
    split("resize|fullscreen|windowed|dialog_ok", steps, "|")
    for (r = 1; r in steps; r++)
        out(sprintf("%-46s | hooks %6.1f | platform %6.1f | first frame %6.1f | least, whole %6.1f", steps[r] ": demo in parts",
            mid("demo", steps[r] "_part_our_hooks"), mid("demo", steps[r] "_part_platform"),
            mid("demo", steps[r] "_part_first_frame"), mid("least", steps[r])))
    row("frame: frames per second (demo, least)", mid("demo", "frames_per_second"), mid("least", "frames_per_second"))
    out("  (the frame: the demo adds its three overlay lines, the statistics and the per-frame work of the shell)")
    out(sprintf("%-46s | %8.1f (the demo: 7, bench_demo_against_bare)", "frame: draw calls of the least program", mid("least", "draw_calls_per_frame")))
    row("peak memory, MiB", mid("demo", "peak_memory"), mid("least", "peak_memory"))
}' </dev/null
