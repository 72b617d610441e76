#!/bin/sh
# Starts parallax.exe under Wine in its own folder, where it finds its media,
# from wherever this script is called. In a build tree it uses the prefix of
# `make run` (../wineprefix); a copied run folder uses your own Wine prefix.
#   sh path/to/run/parallax.sh
cd "$(dirname "$0")" || exit 1
if [ -z "${WINEPREFIX:-}" ] && [ -f ../wineprefix/.parallax-ready ]; then
    WINEPREFIX=$(cd ../wineprefix && pwd)
    export WINEPREFIX
fi
exec wine ./parallax.exe "$@"
