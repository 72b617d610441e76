#!/usr/bin/env bash
# Every single-bit flip of the compiled effect through the program's effect
# road on a real device (effect_flip_sweep.exe): none may crash the process.
# The figures are printed last.
set -euo pipefail
run_dir=$1 wrapper=$2 prefix=$3
sweep=${PARALLAX_EFFECT_FLIP_SWEEP:?the sweep program}
work=$PWD/effect-flips.work
rm -rf "$work"
mkdir -p "$work"
cd "$work"
status=0
WINEDEBUG=-all "$wrapper" "$prefix" "$sweep" "$run_dir/hlsl.fx" >sweep.log 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the sweep ended with $status after: $(grep '^flip' sweep.log | tail -n1)" >&2
    tail -n 20 sweep.log >&2
    exit 1
fi
echo "$(grep -c '^flip' sweep.log) flips passed the check and went to D3DX"
tail -n1 sweep.log
echo "PASS: effect-flips"
