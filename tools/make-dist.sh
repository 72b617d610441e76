#!/usr/bin/env bash
# make dist: builds the release zip, build/dist/parallax-teapot-VERSION-win64.zip.
#   make-dist.sh BUILD [DIST_DIR]
# The Release build goes to BUILD/release (a folder of its own beside the
# everyday build), the zip to DIST_DIR (default BUILD/dist). The last commit's
# time is the program's time stamp and the zip's file times, so two runs from
# clean folders give the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath -m "${1:-build}")
dist=$(realpath -m "${2:-$build/dist}")
release=$build/release
jobs=${JOBS:-$(nproc)}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null); then
        echo "make dist: not a git clone; set SOURCE_DATE_EPOCH to the release's time" >&2
        exit 1
    fi
fi
export SOURCE_DATE_EPOCH

cmake -S "$root" -B "$release" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPARALLAX_DIST_DIR="$dist" >/dev/null
# On a loaded machine Wine now and then fails to start one of the build's
# tools at all; a second build goes on from there, and a real fault fails it
# again.
if ! bash "$here/with-display.sh" "$release" cmake --build "$release" -j"$jobs" --target dist; then
    echo "make dist: the build failed; building once more" >&2
    bash "$here/with-display.sh" "$release" cmake --build "$release" -j"$jobs" --target dist
fi
