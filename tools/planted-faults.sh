#!/usr/bin/env bash
# Plants each fault of tools/planted-faults/ (a bound moved by one, a size in
# 32 bits, a limit dropped, a terminator not checked, a register set or index
# accepted) in the readers one at a time, runs the native sanitizer tests
# (label native: the readers' unit tests and every fuzz harness's seeds and
# regressions) on it, takes it out again, and prints which faults the tests
# caught and the rate. A patch that does not apply to the tree, or a tree that
# does not build with it, is counted apart.
#   bash tools/planted-faults.sh [TREE] [BUILD]
# TREE is the source tree (default: this one), BUILD its cross build (default
# TREE/build), whose run folder holds the hlsl.fx some tests read; the native
# build goes to BUILD/native. FAULTS='07-* 2?-*' picks patches by name; JOBS
# (default 4) limits the build's and the tests' parallel jobs.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(realpath "${1:-$here/..}")
build=$(realpath -m "${2:-$tree/build}")
native=$build/native
jobs=${JOBS:-4}
log=$native/planted-faults.log

run_tests() {
    ctest --test-dir "$native" -L native -j"$jobs" --timeout 120 >"$log" 2>&1
}

cmake -S "$tree/native" -B "$native" -DPARALLAX_CROSS_BUILD="$build" >/dev/null || exit 1
if ! cmake --build "$native" -j"$jobs" >/dev/null 2>&1; then
    echo "the tree does not build as it stands" >&2
    exit 1
fi
if ! run_tests; then
    echo "the native tests fail as they stand (see $log)" >&2
    exit 1
fi

patches=()
for pattern in ${FAULTS:-*}; do
    patches+=("$here"/planted-faults/$pattern.patch)
done
caught=0 missed=0 apart=0
for patch in "${patches[@]}"; do
    name=$(basename "$patch" .patch)
    if ! patch -d "$tree" -p1 -s -F0 --dry-run <"$patch" >/dev/null 2>&1; then
        printf '%-44s does not apply\n' "$name"
        apart=$((apart + 1))
        continue
    fi
    patch -d "$tree" -p1 -s -F0 <"$patch"
    if ! cmake --build "$native" -j"$jobs" >/dev/null 2>&1; then
        printf '%-44s does not build\n' "$name"
        apart=$((apart + 1))
    elif run_tests; then
        printf '%-44s MISSED\n' "$name"
        missed=$((missed + 1))
    else
        failed=$(grep -cE '\*\*\*(Failed|Exception|Timeout)' "$log")
        first=$(grep -m1 -E '\*\*\*(Failed|Exception|Timeout)' "$log" | sed -E 's/.*Test +#[0-9]+: ([^ ]+).*/\1/')
        printf '%-44s caught by %s tests (%s)\n' "$name" "$failed" "$first"
        caught=$((caught + 1))
    fi
    patch -d "$tree" -p1 -s -R -F0 <"$patch"
done
cmake --build "$native" -j"$jobs" >/dev/null 2>&1
echo
echo "planted faults caught: $caught of $((caught + missed)) ($apart apart)"
