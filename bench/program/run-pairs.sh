#!/usr/bin/env bash
# The demo against the bare program, side by side on the same display:
# PAIRS pairs of fresh processes (the demo's probe, then the bare program),
# each running the same script of start-up, resets, rebuild and frame rate;
# then one longer run of the probe for allocations, draw calls and the mesh
# order, and one for the parts of the first frame's memory. Prints one line
# per figure (the ratio to the bare program, min/median/max over the pairs,
# the goal and whether it is met) and appends them to $PARALLAX_BENCH_RESULTS.
#   run-pairs.sh PROBE_EXE BARE_EXE RUN_DIR WINE_WRAPPER PREFIX
set -euo pipefail
probe=$1 bare=$2
# shellcheck source=../common/fresh-process.sh
source "$(dirname "$0")/../common/fresh-process.sh"
run_with "$3" "$4" "$5"
start_work demo-against-bare

run_pairs "$probe" "$bare" bare
experiments=${PARALLAX_BENCH_EXPERIMENTS:-3}
for i in $(seq "$experiments"); do
    run_one "$work/managed-$i.txt" "$probe" --managed-clone
done
# Exit with the media as loaded from the files: what the close pays when no
# rebuild came before it (the pairs' script rebuilds through the dialog).
exits=${PARALLAX_BENCH_EXITS:-5}
for i in $(seq "$exits"); do
    run_one "$work/exit-$i.txt" "$probe" --exit
done
run_one "$work/allocations.txt" "$probe" --allocations
run_one "$work/memory.txt" "$probe" --memory

awk -v pairs="$pairs" -v work="$work" '
function median(a, n,    i, j, t, b) {
    for (i = 1; i <= n; i++) b[i] = a[i]
    for (i = 2; i <= n; i++) { t = b[i]; for (j = i - 1; j >= 1 && b[j] > t; j--) b[j + 1] = b[j]; b[j + 1] = t }
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
}
function minimum(a, n,    i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
function maximum(a, n,    i, m) { m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
# Mean of a figure within one process (resize comes twice, grow and shrink).
function read_run(file, side, i,    line, f, sum, count, k) {
    delete sum; delete count
    while ((getline line < file) > 0) {
        split(line, f, " ")
        if (f[1] == "figure") {
            sum[f[2]] += f[3]; count[f[2]]++
            if (!(f[2] in seen)) { seen[f[2]] = 1; order[++norder] = f[2] }
        }
        if (f[1] == "clock") clock[side, i, f[2]] = f[3]
    }
    close(file)
    for (k in sum) value[side, i, k] = sum[k] / count[k]
    # Start-up, in milliseconds from the launch.
    value[side, i, "launch"] = (clock[side, i, "shown"] - clock[side, i, "launch"]) / 1000
}
function phase(side, i, from, to) { return (clock[side, i, to] - clock[side, i, from]) / 1000 }
function line(text) { print text; print text >> results }
# ratio_line(NAME, LABEL, GOAL, UNIT): demo / bare per pair.
function ratio_line(name, label, goal, unit,    i, r, d, b, n, med, verdict) {
    n = 0
    for (i = 1; i <= pairs; i++) {
        if (!((("demo", i, name) in value) && (("bare", i, name) in value))) continue
        n++
        r[n] = value["demo", i, name] / value["bare", i, name]
        d[n] = value["demo", i, name]; b[n] = value["bare", i, name]
    }
    if (n == 0) { line(sprintf("%-44s | no samples", label)); return }
    med = median(r, n)
    verdict = goal == "" ? "report" : (med <= goal + 0 ? "met" : "not met")
    line(sprintf("%-44s | %5.2fx (min %.2f, max %.2f; %.1f / %.1f %s, %d pairs) | goal %s | %s",
        label, med, minimum(r, n), maximum(r, n), median(d, n), median(b, n), unit, n,
        goal == "" ? "report" : "<= " goal "x", verdict))
}
function single_line(label, v, goal_text, verdict) {
    line(sprintf("%-44s | %s | goal %s | %s", label, v, goal_text, verdict))
}
BEGIN {
    results = ENVIRON["PARALLAX_BENCH_RESULTS"]
    if (results == "") results = "/dev/null"
    for (i = 1; i <= pairs; i++) {
        read_run(work "/demo-" i ".txt", "demo", i)
        read_run(work "/bare-" i ".txt", "bare", i)
    }
    read_run(work "/allocations.txt", "alloc", 1)
    experiments = ENVIRON["PARALLAX_BENCH_EXPERIMENTS"]
    if (experiments == "") experiments = 3
    for (i = 1; i <= experiments; i++) read_run(work "/managed-" i ".txt", "managed", i)
    read_run(work "/memory.txt", "memory", 1)
    exits = ENVIRON["PARALLAX_BENCH_EXITS"]
    if (exits == "") exits = 5
    for (i = 1; i <= exits; i++) read_run(work "/exit-" i ".txt", "exit", i)

    line("## demo against the bare program (median of " pairs " pairs of fresh processes)")
    ratio_line("launch", "launch to first frame shown, demo / bare", "1.3", "ms")
    ratio_line("resize", "window resize (to the first frame at the new size)", "3", "ms")
    ratio_line("fullscreen", "Alt+Enter to fullscreen (+ first frame)", "2", "ms")
    ratio_line("windowed", "Alt+Enter to window (+ first frame)", "2", "ms")
    ratio_line("dialog_ok", "dialog OK, nothing changed (to next frame)", "3", "ms")
    ratio_line("exit", "exit (close to the device released)", "", "ms")
    ratio_line("frames_per_second", "frames per second, demo / bare", "", "fps")
    ratio_line("peak_memory", "peak memory, demo / bare", "", "MiB")

    n = 0
    for (i = 1; i <= pairs; i++) if (("demo", i, "stats_line_deviation_percent") in value) {
        n++; s[n] = value["demo", i, "stats_line_deviation_percent"]; if (s[n] < 0) s[n] = -s[n] }
    if (n) single_line("statistics line vs measured rate",
        sprintf("within %.2f %% (median %.2f %%, %d runs)", maximum(s, n), median(s, n), n), "within 2 %",
        maximum(s, n) <= 2 ? "met" : "not met")
    a = value["alloc", 1, "allocations_per_frame"]
    single_line("heap allocations of our code per frame", sprintf("%.3f (1000 steady frames)", a),
        "0", a == 0 ? "met" : "not met")
    dc = value["alloc", 1, "draw_calls_per_frame"]
    single_line("draw calls per frame", sprintf("%.2f", dc), "<= 7 (keep: what the scene draws)",
        dc <= 7 ? "met" : "not met")
    acmr = value["alloc", 1, "acmr_loaded"]
    single_line("teapot ACMR, 16-entry FIFO, as loaded",
        sprintf("%.3f (file order %.3f, lower bound %.3f)", acmr, value["alloc", 1, "acmr_file_order"],
            value["alloc", 1, "acmr_lower_bound"]), "<= 0.65", acmr <= 0.65 ? "met" : "not met")

    line("## start-up phases, ms (median over the fresh processes of the pairs)")
    line(sprintf("%-44s | %8s | %8s | %8s", "phase", "demo", "bare", "extra"))
    split("launch:main:before main (process, DLLs)|main:window:Direct3D object (+ enumeration, window)|window:device:device creation|device:loaded:CreateDeviceResources|loaded:restored:RestoreDeviceResources|restored:loop:rest of Create, loop entered|loop:presented:first frame, drawn and Present|presented:shown:first frame, queued work done|launch:shown:launch to first frame shown", rows, "|")
    for (r = 1; r in rows; r++) {
        split(rows[r], p, ":")
        delete dv; delete bv
        for (i = 1; i <= pairs; i++) { dv[i] = phase("demo", i, p[1], p[2]); bv[i] = phase("bare", i, p[1], p[2]) }
        line(sprintf("%-44s | %8.1f | %8.1f | %+8.1f", p[3], median(dv, pairs), median(bv, pairs),
            median(dv, pairs) - median(bv, pairs)))
    }

    # The parts of CreateDeviceResources, demo only, in the order they ran.
    split("", parts)
    nparts = 0
    for (j = 1; j <= norder; j++) if (order[j] ~ /^load_/) parts[++nparts] = order[j]
    for (j = 1; j <= nparts; j++) {
        delete dv
        for (i = 1; i <= pairs; i++) dv[i] = value["demo", i, parts[j]]
        label = parts[j]; sub(/^load_/, "", label); gsub(/_/, " ", label)
        line(sprintf("%-44s | %8.1f |          |", "  CreateDeviceResources: " label, median(dv, pairs)))
    }

    split("first_frame_part_render_frame:RenderFrame (our code and its device calls)|first_frame_part_until_present_returned:statistics and Present|first_frame_part_queued_work:the work Present left queued", ff, "|")
    for (j = 1; j in ff; j++) {
        split(ff[j], p, ":")
        delete dv
        for (i = 1; i <= pairs; i++) dv[i] = value["demo", i, p[1]]
        line(sprintf("%-44s | %8.1f |          |", "  first frame: " p[2], median(dv, pairs)))
    }

    delete dv; delete bv; delete cv; delete ev
    for (i = 1; i <= experiments; i++) {
        dv[i] = value["managed", i, "frames_per_second"]
        bv[i] = value["managed", i, "first_frame_part_render_frame"]
        cv[i] = value["managed", i, "launch"]
    }
    for (i = 1; i <= pairs; i++) ev[i] = value["demo", i, "frames_per_second"]
    line(sprintf("%-44s | %.1f fps (program %.1f); first RenderFrame %.1f ms; launch %.1f ms (%d runs)",
        "  experiment: teapot clone in the managed pool", median(dv, experiments), median(ev, pairs),
        median(bv, experiments), median(cv, experiments), experiments))

    line("## resets and rebuilds, ms, demo (median): our hooks | the platform between them | first frame after")
    split("resize|fullscreen|windowed|dialog_ok", steps, "|")
    for (j = 1; j in steps; j++) {
        delete dv; delete bv; delete cv; delete ev
        for (i = 1; i <= pairs; i++) {
            dv[i] = value["demo", i, steps[j] "_part_our_hooks"]
            bv[i] = value["demo", i, steps[j] "_part_platform"]
            cv[i] = value["demo", i, steps[j] "_part_first_frame"]
            ev[i] = value["bare", i, steps[j]]
        }
        line(sprintf("%-44s | %8.1f | %8.1f | %8.1f | bare, whole step %8.1f", steps[j], median(dv, pairs),
            median(bv, pairs), median(cv, pairs), median(ev, pairs)))
    }

    # The reset path of a resize against the bare program: each side
    # first lets the frames it has queued finish, then invalidates, resets
    # and restores (the bare program only resets).
    split("resize_path_finish_queued|resize_path_invalidate|resize_path_reset_call|resize_path_restore|resize_reset_path", rp, "|")
    for (j = 1; j in rp; j++) {
        delete dv; delete bv
        for (i = 1; i <= pairs; i++) { dv[i] = value["demo", i, rp[j]] + 0; bv[i] = value["bare", i, rp[j]] + 0 }
        rd[j] = median(dv, pairs); rb[j] = median(bv, pairs)
    }
    line(sprintf("%-44s | %8s | %8s | %8s | %8s | %8s", "resize: reset path, ms (median)", "queued", "invalid.", "Reset", "restore", "whole"))
    line(sprintf("%-44s | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f", "  demo", rd[1], rd[2], rd[3], rd[4], rd[5]))
    line(sprintf("%-44s | %8.1f | %8.1f | %8.1f | %8.1f | %8.1f", "  bare", rb[1], rb[2], rb[3], rb[4], rb[5]))
    delete dv
    for (i = 1; i <= pairs; i++) dv[i] = (value["demo", i, "resize_reset_path"] - value["demo", i, "resize_path_finish_queued"]) - (value["bare", i, "resize_reset_path"] - value["bare", i, "resize_path_finish_queued"])
    d = median(dv, pairs)
    single_line("  demo invalidate, Reset, restore - bare Reset", sprintf("%+.1f ms (median of the pairs)", d), "<= +5 ms", d <= 5 ? "met" : "not met")
    h = rd[2] + rd[4]
    single_line("  of it our hooks (invalidate, restore)", sprintf("%.1f ms", h), "<= 5 ms", h <= 5 ? "met" : "not met")

    # From the longer run: the restore in its parts, and the platform Reset
    # with each part of what the program holds taken away in turn.
    line(sprintf("%-44s | effect %.2f | ground clone %.2f | teapot clone %.2f, normals %.2f, tangents %.2f | font %.2f",
        "  restore parts, ms (one run, median of 3)", value["alloc", 1, "restore_part_effect"],
        value["alloc", 1, "restore_part_ground_clone"], value["alloc", 1, "restore_part_teapot_clone"],
        value["alloc", 1, "restore_part_teapot_normals"], value["alloc", 1, "restore_part_teapot_tangents"],
        value["alloc", 1, "restore_part_font"]))
    line(sprintf("%-44s | after a frame %.1f | nothing drawn since %.1f | textures in the renderer %.1f",
        "  Reset alone, ms (one run, median of 3)", value["alloc", 1, "reset_alone_after_a_frame"],
        value["alloc", 1, "reset_alone_nothing_drawn"], value["alloc", 1, "reset_alone_textures_in_renderer"]))
    line(sprintf("%-44s | then without the effect %.1f, the meshes %.1f, the textures %.1f, the declaration %.1f",
        "", value["alloc", 1, "reset_alone_without_effect"], value["alloc", 1, "reset_alone_without_meshes"],
        value["alloc", 1, "reset_alone_without_textures"], value["alloc", 1, "reset_alone_without_declaration"]))
    line("  (a Reset drops the programs the frames compiled; what the program holds costs it nothing)")

    delete dv; delete ev
    for (i = 1; i <= pairs; i++) { dv[i] = value["demo", i, "exit_part_our_hooks"]; ev[i] = value["bare", i, "exit"] }
    line(sprintf("%-44s | %8.1f | (Invalidate and Destroy at the close) | bare, whole exit %8.1f", "exit after a rebuild: our hooks",
        median(dv, pairs), median(ev, pairs)))
    delete dv; delete bv
    for (i = 1; i <= exits; i++) { dv[i] = value["exit", i, "exit"]; bv[i] = value["exit", i, "exit_part_our_hooks"] }
    line(sprintf("%-44s | %8.1f | our hooks %8.1f | (start-up, 20 frames, exit; %d runs)", "exit with no rebuild before it",
        median(dv, exits), median(bv, exits), exits))

    delete dv
    n = 0
    for (i = 1; i <= pairs; i++) if (("demo", i, "resize_settle_wait") in value) dv[++n] = value["demo", i, "resize_settle_wait"]
    if (n) line(sprintf("%-44s | %8.1f | (the shell waits for the size to settle; in the resize figure, not in its parts)",
        "resize: wait before the reset", median(dv, n)))

    line("## resident memory, MiB")
    delete dv; delete bv
    for (i = 1; i <= pairs; i++) { dv[i] = value["demo", i, "memory_first_frame"]; bv[i] = value["bare", i, "memory_first_frame"] }
    line(sprintf("%-44s | demo %.1f | bare %.1f", "added by the first frame", median(dv, pairs), median(bv, pairs)))
    for (i = 1; i <= pairs; i++) { dv[i] = value["demo", i, "memory_before_first_frame"]; bv[i] = value["bare", i, "memory_before_first_frame"] }
    line(sprintf("%-44s | demo %.1f | bare %.1f", "before the first frame", median(dv, pairs), median(bv, pairs)))
    line(sprintf("%-44s | %.1f", "first frame, part: textures to the renderer", value["memory", 1, "memory_textures_to_renderer"]))
    line(sprintf("%-44s | %.1f", "first frame, part: first fixed-function draw", value["memory", 1, "memory_first_fixed_function_draw"]))
    line(sprintf("%-44s | %.1f", "first frame, part: effect, overlay, present", value["memory", 1, "memory_first_frame_rest"]))
    line("what it is: the platform translates each pipeline the frame draws (fixed-function ground, the")
    line("pass of the effect, the fixed-function overlay) into GLSL, and the renderer (llvmpipe) compiles each")
    line("into machine code with LLVM at its first draw; the first draw brings the working memory of LLVM")
    line("and of the renderer, the later programs the rest. It does not depend on the thread count of the renderer")
    line("(LP_NUM_THREADS 1 or 4: the same). Ours is the copy of the textures in the renderer (above) and the")
    line("media in system memory (before the first frame, demo minus bare). The bare program draws")
    line("nothing but Clear, so it compiles no program.")
}' </dev/null
