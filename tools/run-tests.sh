#!/usr/bin/env bash
# Builds everything and runs every test through ctest on a private virtual
# display, which is stopped again, with every Wine process of the tests'
# prefix, pass or fail. Then the native project (native/, BUILD_DIR/native):
# the plain C++ parts' unit tests under the sanitizers and the replays of
# every fuzz corpus and regression file, with the same ctest arguments.
#   run-tests.sh BUILD_DIR [ctest arguments...]
# PARALLAX_TEST_JOBS sets how many tests run at once (default: one per core).
# The tests use a Wine prefix of their own (BUILD_DIR/wineprefix-tests), so a
# program started by `make run` (BUILD_DIR/wineprefix) keeps running. The
# whole ctest output is kept in BUILD_DIR/artefacts/ctest-output.log, the
# native tests' part of it also in BUILD_DIR/artefacts/ctest-native-output.log.
set -euo pipefail
build=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual-display.sh"

prefix="$build/wineprefix-tests"
mkdir -p "$build"
# Held for the whole run: a build started meanwhile by `make run` sees that
# the tests' prefix is in use and leaves its Wine server alone.
exec 8>"$prefix.busy"
flock -s 8

start_virtual_display "$prefix"
cmake -S "$here/.." -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
cmake -S "$here/../native" -B "$build/native" -DPARALLAX_CROSS_BUILD="$build" >/dev/null
cmake --build "$build/native" -j"$(nproc)"
cd "$build"
mkdir -p artefacts
output=artefacts/ctest-output.log
# Now and then, on a loaded machine, Wine fails to start a program at all (a
# client turned away by a wineserver that is shutting down, or wine ending at
# once without a word). A test that fails is therefore run once more; one that
# really fails, fails twice. The tests that needed the second run are named at
# the end, so a flaky test is seen rather than hidden.
status=0
ctest --output-on-failure -j"${PARALLAX_TEST_JOBS:-$(nproc)}" --repeat until-pass:2 "$@" 2>&1 |
    tee "$output" || status=${PIPESTATUS[0]}
# The native tests run once: under the sanitizers, with no Wine in between,
# a failure is the code's.
native_output=artefacts/ctest-native-output.log
native_status=0
ctest --test-dir native --output-on-failure -j"${PARALLAX_TEST_JOBS:-$(nproc)}" "$@" 2>&1 |
    tee "$native_output" || native_status=${PIPESTATUS[0]}
cat "$native_output" >>"$output"
[ "$native_status" -eq 0 ] || status=$native_status
retried=$(awk '
    match($0, /Test +#[0-9]+: .* \.\.\.+/) {
        name = substr($0, RSTART, RLENGTH)
        sub(/^Test +#[0-9]+: /, "", name)
        sub(/ \.+$/, "", name)
        if (substr($0, RSTART + RLENGTH) ~ /^ *Passed/) passed[name]++
        else failed[name]++
    }
    END { for (name in failed) if (passed[name]) print name }' "$output" | sort)
if [ -n "$retried" ]; then
    echo
    echo "Passed only on the second run ($(printf '%s\n' "$retried" | wc -l) tests; see $build/$output):"
    printf '  %s\n' "$retried"
else
    echo "No test needed a second run."
fi
# The clear line of each failed end-to-end script, as it said it first.
reasons=$(awk '
    match($0, /Test +#[0-9]+: .* \.\.\.+/) {
        name = substr($0, RSTART, RLENGTH)
        sub(/^Test +#[0-9]+: /, "", name)
        sub(/ \.+$/, "", name)
        current = (substr($0, RSTART + RLENGTH) ~ /^ *Passed/) ? "" : name
        next
    }
    current != "" && /^FAIL: / && !said[current]++ { print current ": " $0 }' "$output")
if [ -n "$reasons" ]; then
    echo "Why the end-to-end scripts failed:"
    printf '  %s\n' "$reasons"
fi
native_failed=$(awk '
    match($0, /Test +#[0-9]+: .* \.\.\.+/) && substr($0, RSTART + RLENGTH) !~ /^ *Passed/ {
        name = substr($0, RSTART, RLENGTH)
        sub(/^Test +#[0-9]+: /, "", name)
        sub(/ \.+$/, "", name)
        print name
    }' "$native_output" | sort -u)
if [ -n "$native_failed" ]; then
    echo "Native tests that failed under the sanitizers ($(printf '%s\n' "$native_failed" | wc -l); see $build/$native_output):"
    printf '  %s\n' "$native_failed"
elif [ "$native_status" -ne 0 ]; then
    echo "The native tests failed (see $build/$native_output)."
fi
exit "$status"
