#!/usr/bin/env bash
# The ten-minute soak: the program runs, drawing frames, with a key now and
# then; every 15 s its resident memory, its handles, GDI and USER objects and
# threads (as Windows keeps them) and the X windows on the screen are sampled.
# After the first minute, which holds the start-up's growth, resident memory
# may grow by less than 2 %, and handles and GDI objects stay flat. The
# figures are printed last. SOAK_SECONDS shortens the run for a trial.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/../e2e/dialog-common.sh"
source "$here/soak-common.sh"
e2e_init "$@"

SOAK_SECONDS=${SOAK_SECONDS:-600}
SOAK_WARM_UP=${SOAK_WARM_UP:-60}
SOAK_STEP=15
# Handles and objects may wobble by a few while a frame or a key is handled.
SOAK_FLAT_TOLERANCE=${SOAK_FLAT_TOLERANCE:-3}

# Frames are counted by the program's own presents: keep the log small, only
# the errors and the debugger output.
E2E_LOG_FILTER=':err:|OutputDebugString'
e2e_start '-all,err+all,+debugstr'
e2e_wait_window
e2e_wait_scene
pid=$(soak_program_pid) || e2e_fail "the program's process was not found"
e2e_note "program process $pid"

samples=$E2E_WORK/samples.txt
echo "# seconds rss_kib handles gdi user threads x_windows" >"$samples"
started=$SECONDS
baseline=
keys=0
scene_keys=(space Left Right Up Down z x)
while :; do
    elapsed=$((SECONDS - started))
    e2e_program_running || e2e_fail "the program ended after $elapsed s"
    soak_no_box || e2e_fail "a box stood after $elapsed s"
    rss=$(soak_rss_kib "$pid")
    figures=$(soak_figures || true)
    line="$elapsed $rss $(soak_field "$figures" handles) $(soak_field "$figures" gdi) $(soak_field "$figures" user) $(soak_field "$figures" threads) $(soak_x_windows)"
    echo "$line" >>"$samples"
    e2e_note "sample: $line"
    if [ -z "$baseline" ] && [ "$elapsed" -ge "$SOAK_WARM_UP" ]; then
        baseline=$line
    fi
    [ "$elapsed" -ge "$SOAK_SECONDS" ] && break
    # A key now and then, so the frame code runs its key paths too.
    e2e_focus
    e2e_hold_key "${scene_keys[$((keys % ${#scene_keys[@]}))]}"
    keys=$((keys + 1))
    sleep "$SOAK_STEP"
done
final=$line

e2e_press Escape
e2e_wait_exit 30
e2e_check 'exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_expect_nothing_left

read -r _ base_rss base_handles base_gdi base_user base_threads base_windows <<<"$baseline"
read -r _ end_rss end_handles end_gdi end_user end_threads end_windows <<<"$final"
growth=$(awk -v a="$base_rss" -v b="$end_rss" 'BEGIN {printf "%.2f", (b - a) * 100 / a}')
max_handles=$(awk 'NR > 1 && $1 >= '"$SOAK_WARM_UP"' {if ($3 > m) m = $3} END {print m + 0}' "$samples")
max_gdi=$(awk 'NR > 1 && $1 >= '"$SOAK_WARM_UP"' {if ($4 > m) m = $4} END {print m + 0}' "$samples")
min_rss=$(awk 'NR > 1 && $1 >= '"$SOAK_WARM_UP"' {if (m == "" || $2 < m) m = $2} END {print m + 0}' "$samples")
max_rss=$(awk 'NR > 1 && $1 >= '"$SOAK_WARM_UP"' {if ($2 > m) m = $2} END {print m + 0}' "$samples")

e2e_check "resident memory grows less than 2 % after the first minute ($growth %)" \
    awk -v g="$growth" 'BEGIN {exit !(g < 2.0)}'
e2e_check "handles stay flat (from $base_handles to $end_handles, at most $max_handles)" \
    test "$max_handles" -le $((base_handles + SOAK_FLAT_TOLERANCE))
if [ "$base_gdi" = -1 ]; then
    # Wine's GetGuiResources is a stub: the count does not exist here.
    gdi_text="not counted by this platform"
    e2e_note "GDI objects: $gdi_text"
else
    gdi_text="${base_gdi} -> ${end_gdi} (max ${max_gdi})"
    e2e_check "GDI objects stay flat (from $base_gdi to $end_gdi, at most $max_gdi)" \
        test "$max_gdi" -le $((base_gdi + SOAK_FLAT_TOLERANCE))
fi
e2e_check "handles were counted ($base_handles)" test "$base_handles" -gt 0

cat <<EOF
soak figures (${final%% *} s, baseline at ${baseline%% *} s, samples in $samples):
  resident memory  ${base_rss} KiB -> ${end_rss} KiB ($growth %; range ${min_rss}-${max_rss} KiB)
  handles          ${base_handles} -> ${end_handles} (max ${max_handles})
  GDI objects      ${gdi_text}
  threads          ${base_threads} -> ${end_threads}
  X windows        ${base_windows} -> ${end_windows}
  keys pressed     $keys
  message boxes    0
  exit code        $E2E_EXIT_CODE
EOF
echo "PASS: $E2E_NAME"
