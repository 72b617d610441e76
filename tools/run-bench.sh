#!/usr/bin/env bash
# Builds everything and runs the benchmarks (the ctest tests labelled bench),
# one at a time, on a private virtual display. Each benchmark appends its
# figure lines to the file named by PARALLAX_BENCH_RESULTS; the whole table is
# printed at the end and kept in BUILD_DIR/bench/results.txt.
#   run-bench.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual-display.sh"

start_virtual_display "$build/wineprefix-tests"
cmake -S "$here/.." -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
mkdir -p "$build/bench"
results="$build/bench/results.txt"
{
    echo "# make bench, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)," \
        "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
} >"$results"
cd "$build"
status=0
# Timings: one benchmark at a time, never in parallel with another.
PARALLAX_BENCH_RESULTS=$results ctest --output-on-failure -j1 -L '^bench$' "$@" || status=$?
echo "# load average $(cut -d' ' -f1-3 /proc/loadavg) at the end" >>"$results"
echo
cat "$results"
exit "$status"
