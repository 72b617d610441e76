#!/usr/bin/env bash
# Builds everything and runs every test through ctest on a private virtual
# display, which is stopped again, with every Wine process, pass or fail.
#   run-tests.sh BUILD_DIR [ctest arguments...]
# PARALLAX_TEST_JOBS sets how many tests run at once (default: one per core).
set -euo pipefail
build=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual-display.sh"

start_virtual_display "$build/wineprefix"
cmake -S "$here/.." -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
# Now and then, on a loaded machine, Wine fails to start a program at all (a
# client turned away by a wineserver that is shutting down, or wine ending at
# once without a word). A test that fails is therefore run once more; one that
# really fails, fails twice.
ctest --output-on-failure -j"${PARALLAX_TEST_JOBS:-$(nproc)}" --repeat until-pass:2 "$@"
