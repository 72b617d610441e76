#!/usr/bin/env bash
# Builds the native project and runs every libFuzzer harness it defines, one
# after the other, each for FUZZ_SECONDS (default 120) on all cores.
#   run-fuzz.sh BUILD_DIR [harness names...]
# FUZZ_SECONDS: seconds per harness. FUZZ_JOBS: parallel fuzzing processes
# (default: one per core). FUZZ_RSS_MB: memory limit of one process (default
# 2048 MB, less when the processes would not all fit in three quarters of the
# machine's memory). A run over one second is a hang.
# The working corpus of each harness grows in BUILD_DIR/fuzz/<name>/corpus
# (seeded from the repo's corpus/, kept across runs); every crash, hang and
# out-of-memory input is copied into the harness's regressions/ folder in the
# repo, which `make test` replays. Prints a table per harness at the end.
# Findings are reported, not fatal; the script fails when a harness cannot be
# built or run, or a finding cannot be stored.
set -euo pipefail
build=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${FUZZ_SECONDS:-120}
jobs=${FUZZ_JOBS:-$(nproc)}
memory_mb=$(awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo)
fair_mb=$((memory_mb * 3 / 4 / jobs))
rss=${FUZZ_RSS_MB:-$((fair_mb < 2048 ? fair_mb : 2048))}

cmake -S "$root/native" -B "$build/native" -DPARALLAX_CROSS_BUILD="$build" >/dev/null
cmake --build "$build/native" -j"$(nproc)"

list="$build/native/fuzz-targets.txt"
if [ ! -s "$list" ]; then
    echo "no fuzz targets in $list" >&2
    exit 1
fi

symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || echo /usr/lib/llvm-14/bin/llvm-symbolizer)
export ASAN_SYMBOLIZER_PATH=$symbolizer UBSAN_SYMBOLIZER_PATH=$symbolizer
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

rows=()
status=0
while IFS=$'\t' read -r name fuzzer dir; do
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
        continue
    fi
    work="$build/fuzz/$name"
    corpus="$work/corpus"
    artifacts="$work/artifacts"
    log="$work/fuzz.log"
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$dir/regressions"
    options=(-fork="$jobs" -max_total_time="$seconds" -timeout=1 -rss_limit_mb="$rss"
             -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
             -artifact_prefix="$artifacts/")
    [ -f "$dir/dictionary" ] && options+=(-dict="$dir/dictionary")
    echo "fuzzing $name for $seconds s with $jobs processes (log: $log)"
    # The repo's corpus and regressions seed it; new inputs go to the working
    # corpus only.
    if ! (cd "$work" && "$fuzzer" "${options[@]}" "$corpus" "$dir/corpus" "$dir/regressions") \
        >"$log" 2>&1; then
        echo "fuzz_$name did not run to its end; see $log" >&2
        status=1
    fi
    last=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -1 || true)
    runs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$last")
    cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
    ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
    took=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$last")
    entries=$(find "$corpus" -type f | wc -l)
    # Keep every finding that is not kept yet: libFuzzer names a finding
    # after its input's SHA-1, and a file kept under another name (made by
    # hand) is known by its contents. The kept files seed the run, so the
    # fuzzer meets them again.
    declare -A found=([crash]=0 [timeout]=0 [oom]=0 [leak]=0)
    kept=$(find "$dir/regressions" -maxdepth 1 -type f -exec sha1sum {} + | cut -d' ' -f1)
    for file in "$artifacts"/*; do
        [ -f "$file" ] || continue
        base=$(basename "$file")
        kind=${base%%-*}
        case $kind in crash | timeout | oom | leak) ;; *) continue ;; esac
        if ! grep -qx "$(sha1sum "$file" | cut -d' ' -f1)" <<<"$kept"; then
            if ! cp "$file" "$dir/regressions/$base"; then
                echo "could not store $file in $dir/regressions" >&2
                status=1
                continue
            fi
            found[$kind]=$((found[$kind] + 1))
        fi
    done
    rows+=("$(printf '%-20s %6s %12s %7s %7s %8s %8s %6s %6s' "$name" "${took:-?}" "${runs:-?}" \
        "${cov:-?}" "${ft:-?}" "$entries" "$((found[crash] + found[leak]))" "${found[timeout]}" "${found[oom]}")")
    unset found
done <"$list"

echo
echo "fuzzing: $seconds s per harness, $jobs processes each, at most $rss MB each"
printf '%-20s %6s %12s %7s %7s %8s %8s %6s %6s\n' harness "time s" runs cov ft corpus crashes hangs ooms
printf '%s\n' "${rows[@]}"
echo "(cov/ft: libFuzzer's edges and features covered; crashes, hangs and ooms are new"
echo " findings, stored under each harness's regressions/ folder)"
exit "$status"
