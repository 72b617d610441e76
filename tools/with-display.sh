#!/usr/bin/env bash
# Runs a command with a display for the Wine tools the build runs: the
# caller's DISPLAY, or a private virtual display stopped afterwards.
#   with-display.sh BUILD_DIR command [args...]
set -euo pipefail
build=$(realpath -m "$1")
shift
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual-display.sh"
# The build's tools run in the tests' prefix. While a test run holds it, its
# Wine server is the test run's to stop, not ours.
prefix="$build/wineprefix-tests"
mkdir -p "$build"
exec 8>"$prefix.busy"
if ! flock -n -x 8; then
    prefix=
fi
exec 8>&-
start_virtual_display "$prefix"
"$@"
