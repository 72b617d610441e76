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
start_virtual_display "$build/wineprefix"
"$@"
