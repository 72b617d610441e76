#!/usr/bin/env bash
# The frame cost of each pass of the program's benchmark mode: parallax.exe
# -b with --technique bump, parallax and occlusion, against frame-baseline's
# bare clear and plain textured teapot, at 640x480 and 1024x768 client pixels
# (the screen's size fullscreen, on both sides), in ROUNDS rounds that
# alternate the five runs. A run's figure is its median frame, which a stall
# of the shared machine moves less than the mean; each line gives the median
# over the rounds in ms and its ratios to the clear, to the textured pass and
# to bump mapping, with the goals parallax <= 1.25x bump and occlusion <= 3x
# bump. Appends its lines to $PARALLAX_BENCH_RESULTS.
#   run-frames.sh FRAME_BASELINE_EXE RUN_DIR WINE_WRAPPER PREFIX
set -euo pipefail
baseline=$1 run_dir=$2 wine=$3 prefix=$4
rounds=${PARALLAX_BENCH_FRAME_ROUNDS:-5}
seconds=${PARALLAX_BENCH_FRAME_SECONDS:-2}
warm_up=1
results=${PARALLAX_BENCH_RESULTS:-/dev/null}
work=$(pwd)/frame-cost.work
rm -rf "$work"
mkdir -p "$work"

fail() {
    echo "frame-cost benchmark: $*" >&2
    exit 1
}

# The median frame of one baseline run, ms.
baseline_run() {
    local mode=$1 width=$2 height=$3 out
    out=$(cd "$run_dir" && "$wine" "$prefix" "$baseline" "$mode" "$width" "$height" "$warm_up" "$seconds" 2>/dev/null) ||
        fail "frame-baseline $mode ${width}x$height failed"
    sed -n 's/.* median_ms=\([0-9.]*\) .*/\1/p' <<<"$out"
}

# The median frame of one run of the program's benchmark, ms, from its CSV.
program_run() {
    local technique=$1 width=$2 height=$3 csv=$work/$1-$2x$3.csv size
    # The screen's own size only fullscreen: a window that large does not fit.
    size=(-w "$width" -h "$height")
    [ "${width}x$height" = "$screen" ] && size=(-f)
    (cd "$run_dir" && "$wine" "$prefix" ./parallax.exe -b -bw "$warm_up" -br "$seconds" \
        "${size[@]}" --technique "$technique" -bf "Z:${csv//\//\\}") >/dev/null 2>&1 ||
        fail "parallax.exe -b --technique $technique ${width}x$height failed"
    awk -F, -v w="$width" -v h="$height" 'NR == 2 {
        if ($4 != w || $5 != h) { print "size " $4 "x" $5 > "/dev/stderr"; exit 1 }
        printf "%.4f\n", $12 }' "$csv" || fail "the CSV of $technique ${width}x$height is not ${width}x$height"
}

passes="clear textured bump parallax occlusion"
sizes="640x480 1024x768"
screen=1024x768
for round in $(seq "$rounds"); do
    for size in $sizes; do
        width=${size%x*} height=${size#*x}
        for pass in $passes; do
            case $pass in
            clear | textured) ms=$(baseline_run "$pass" "$width" "$height") ;;
            *) ms=$(program_run "$pass" "$width" "$height") ;;
            esac
            echo "$size $pass $round $ms" >>"$work/runs.txt"
        done
    done
done

awk -v rounds="$rounds" -v seconds="$seconds" '
function median(list,    n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { t = a[i] + 0; for (j = i - 1; j >= 1 && a[j] + 0 > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
{ runs[$1 " " $2] = runs[$1 " " $2] " " $4; range[$1 " " $2] = range[$1 " " $2] (range[$1 " " $2] == "" ? "" : "/") sprintf("%.2f", $4) }
END {
    printf "frame cost: median frame ms, median of %d rounds of %d s (every round: %s)\n", rounds, seconds, "clear, textured, bump, parallax, occlusion"
    split("640x480 1024x768", sizes, " ")
    split("clear textured bump parallax occlusion", passes, " ")
    for (s = 1; s <= 2; s++) {
        size = sizes[s]
        clear = median(runs[size " clear"]); textured = median(runs[size " textured"]); bump = median(runs[size " bump"])
        for (p = 1; p <= 5; p++) {
            pass = passes[p]; ms = median(runs[size " " pass])
            printf "frame cost %-9s %-10s %7.3f ms  x%.2f clear  x%.2f textured  x%.2f bump  (runs %s)\n", size, pass, ms, ms / clear, ms / textured, ms / bump, range[size " " pass]
        }
        parallax = median(runs[size " parallax"]); occlusion = median(runs[size " occlusion"])
        printf "frame cost %-9s goal parallax <= 1.25x bump: %.2fx, %s\n", size, parallax / bump, parallax / bump <= 1.25 ? "met" : "not met"
        printf "frame cost %-9s goal occlusion <= 3x bump: %.2fx, %s\n", size, occlusion / bump, occlusion / bump <= 3 ? "met" : "not met"
    }
}' "$work/runs.txt" | tee -a "$results"
