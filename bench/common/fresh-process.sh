# Sourced by the benchmark scripts that run programs as fresh processes.
# shellcheck shell=bash
pairs=${PARALLAX_BENCH_PAIRS:-9}
# shellcheck disable=SC2034 # read by the scripts that source this one
results=${PARALLAX_BENCH_RESULTS:-/dev/null}

# run_with RUN_DIR WINE_WRAPPER PREFIX: where and how run_one runs a program.
run_with() {
    run_dir=$1 wine=$2 prefix=$3
}

# start_work NAME: an empty folder for the runs' output, in $work.
start_work() {
    work=$(pwd)/$1.work
    rm -rf "$work"
    mkdir -p "$work"
}

now_us() { date +%s%6N; }

# run_one OUTPUT EXE [args...]: one fresh process in the media folder; its
# launch time (this clock, microseconds) goes first into OUTPUT.
run_one() {
    local output=$1
    shift
    echo "clock launch $(now_us)" >"$output"
    (cd "$run_dir" && "$wine" "$prefix" "$@") >>"$output" 2>"$output.err" || {
        echo "benchmark run failed: $*" >&2
        tail -n 20 "$output.err" >&2
        exit 1
    }
}

# run_pairs PROBE OTHER SIDE: a first run of each to warm the prefix and the
# file cache (so that the first pair is not special), then $pairs pairs of
# fresh processes into $work: the probe's in demo-N.txt, OTHER's in
# SIDE-N.txt. OTHER is given the probe's depth format, presentation interval
# and vertex processing.
run_pairs() {
    local probe=$1 other=$2 side=$3 settings i
    run_one "$work/warm-demo.txt" "$probe"
    settings=$(awk '$1 == "settings" { print $2, $3, $4 }' "$work/warm-demo.txt")
    # shellcheck disable=SC2086
    run_one "$work/warm-$side.txt" "$other" $settings
    for i in $(seq "$pairs"); do
        run_one "$work/demo-$i.txt" "$probe"
        # shellcheck disable=SC2086
        run_one "$work/$side-$i.txt" "$other" $settings
    done
}
