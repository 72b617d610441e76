#!/usr/bin/env bash
# Builds everything and runs every test through ctest on a private virtual
# display, which is stopped again, with every Wine process, pass or fail.
#   run-tests.sh BUILD_DIR [ctest arguments...]
set -euo pipefail
build=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual-display.sh"

start_virtual_display "$build/wineprefix"
cmake -S "$here/.." -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
