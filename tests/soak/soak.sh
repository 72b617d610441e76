#!/usr/bin/env bash
# The ten-minute soak: the program runs, drawing frames, with a key now and
# then; every 15 s its resident memory, its handles, GDI and USER objects and
# threads (as Windows keeps them) and the X windows on the screen are sampled.
# The device is rebuilt through the "Direct3D Settings" dialog as a user
# does it: F2, then by turns the depth/stencil format and the vertex
# processing moved to the last of their lists, nothing changed, both moved
# to the first, nothing changed, then OK; after each rebuild no box stands
# and frames are drawn again. The first minute holds the start-up's growth
# and one round of those settings at 15 s intervals (each new setting makes
# the renderer compile and keep programs of its own once); from then on one
# rebuild a minute, ending on the settings of the baseline. Handles and GDI
# objects stay flat after the first minute.
#
# Resident memory is judged by its level just after each rebuild (it rises
# by up to 10 MB while frames are drawn, Wine's heap filling, and falls back
# at the next rebuild), from the end of the first round on: a rebuild may
# not add to it (the median slope between two levels at most 0.2 % of the
# first level a rebuild), nor may the minutes between rebuilds (the same for
# the highest samples of the stretches a whole minute long), and the last
# level may be at most 2 % above the first, leaving out one rise from a
# level to the next of over 2 % and under 10 %. That one rise is the
# platform's: some runs take one step of about 20-25 MB at an unforeseeable
# rebuild, flat before and after it (none in 500 rebuilds of a probe), while
# the probe, rebuilding the device 60 times in one process, finds every
# object of ours released, the device's references at 0, the Win32 heaps'
# live bytes flat but for 12 KiB a rebuild kept by D3DX's effect, and the
# cache's copies at 10.5 MiB throughout. A leak grows with every rebuild or
# every minute and fails the first two checks; a second step, or a growth of
# a few MB over the run, the last. The figures are printed last.
# SOAK_SECONDS shortens the run for a trial (3 minutes at least: 3 levels),
# SOAK_REBUILD_EVERY spaces the later rebuilds.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/../e2e/dialog-common.sh"
source "$here/../e2e/demo-common.sh"
source "$here/soak-common.sh"
e2e_init "$@"

SOAK_SECONDS=${SOAK_SECONDS:-600}
SOAK_WARM_UP=${SOAK_WARM_UP:-60}
SOAK_STEP=15
# Handles and objects may wobble by a few while a frame or a key is handled.
SOAK_FLAT_TOLERANCE=${SOAK_FLAT_TOLERANCE:-3}
SOAK_REBUILD_EVERY=${SOAK_REBUILD_EVERY:-60}
# The round of the first minute, at these seconds; the later rebuilds follow
# it every SOAK_REBUILD_EVERY seconds, from one and a half minutes on.
SOAK_WARM_UP_REBUILDS=(15 30 45)
SOAK_REBUILD_AFTER_WARM_UP=${SOAK_REBUILD_AFTER_WARM_UP:-90}
# By turns: both lists to their last item, nothing, both to their first
# item, nothing.
rebuild_kinds=(last nothing first nothing)
rebuilds=0
rebuilds_changed=0
rebuild_longest=0

# soak_rebuild KIND: F2, the change of KIND (the lists are reached by their
# labels' mnemonics, Alt+P and Alt+V, and moved with Home or End), OK by
# Return; then the dialog is gone, no box stands, the scene is shown and
# frames are drawn again.
soak_rebuild() {
    local kind=$1 key list started_at
    SOAK_ALLOWED_WINDOW=$DIALOG_TITLE
    dialog_open_by_f2 >/dev/null
    case "$kind" in
    first) key=Home ;;
    last) key=End ;;
    *) key= ;;
    esac
    if [ -n "$key" ]; then
        for list in p v; do
            dialog_press "$list" alt
            dialog_press "$key"
        done
        rebuilds_changed=$((rebuilds_changed + 1))
    fi
    started_at=$SECONDS
    dialog_press Return
    dialog_wait_closed >/dev/null
    SOAK_ALLOWED_WINDOW=
    rebuilds=$((rebuilds + 1))
    e2e_program_running || e2e_fail "the program ended after rebuild $rebuilds ($kind)"
    soak_no_box || e2e_fail "a box stood after rebuild $rebuilds ($kind)"
    e2e_wait_scene
    soak_frames_drawn || e2e_fail "no frame is drawn after rebuild $rebuilds ($kind)"
    [ $((SECONDS - started_at)) -gt "$rebuild_longest" ] && rebuild_longest=$((SECONDS - started_at))
    e2e_note "rebuild $rebuilds ($kind): the scene is drawn again after $((SECONDS - started_at)) s"
}

# soak_frames_drawn: two captures of the client area half a second apart
# differ (the teapot turns and the statistics line changes), for up to 10 s.
soak_frames_drawn() {
    local try first second
    for try in 1 2 3 4 5 6 7 8 9 10; do
        first=$(demo_crop "$(e2e_screenshot frames-a)" frames-a 0 0 512 512)
        sleep 0.5
        second=$(demo_crop "$(e2e_screenshot frames-b)" frames-b 0 0 512 512)
        [ "$(demo_differing "$first" "$second")" -gt 0 ] && return 0
        sleep 0.5
    done
    return 1
}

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
# The second of each rebuild (its sample was taken just before it) and the
# resident memory just after it, once frames are drawn again.
rebuild_times=$E2E_WORK/rebuilds.txt
: >"$rebuild_times"
started=$SECONDS
baseline=
keys=0
next_rebuild=${SOAK_WARM_UP_REBUILDS[0]}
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
    if [ "$elapsed" -ge "$next_rebuild" ]; then
        soak_rebuild "${rebuild_kinds[$((rebuilds % ${#rebuild_kinds[@]}))]}"
        echo "$elapsed $(soak_rss_kib "$pid")" >>"$rebuild_times"
        if [ "$rebuilds" -lt "${#SOAK_WARM_UP_REBUILDS[@]}" ]; then
            next_rebuild=${SOAK_WARM_UP_REBUILDS[$rebuilds]}
        elif [ "$next_rebuild" -lt "$SOAK_REBUILD_AFTER_WARM_UP" ]; then
            next_rebuild=$SOAK_REBUILD_AFTER_WARM_UP
        else
            next_rebuild=$((next_rebuild + SOAK_REBUILD_EVERY))
        fi
    fi
    # A key now and then, so the frame code runs its key paths too.
    e2e_focus
    e2e_hold_key "${scene_keys[$((keys % ${#scene_keys[@]}))]}"
    keys=$((keys + 1))
    sleep "$SOAK_STEP"
done
final=$line
e2e_check 'frames are still drawn at the end' soak_frames_drawn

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

# Each stretch between rebuilds from the last rebuild of the first round
# on: "start level highest".
levels=$E2E_WORK/levels.txt
soak_memory_levels "$samples" "$rebuild_times" "${SOAK_WARM_UP_REBUILDS[-1]}" >"$levels"
read -r memory_levels first_level last_level rebuild_rise minute_rise step_rise \
    <<<"$(soak_memory_trend "$levels")"
e2e_note "memory levels (start level highest, KiB): $(tr '\n' ';' <"$levels")"
e2e_check "memory levels were measured ($memory_levels stretches between rebuilds)" \
    test "$memory_levels" -ge 3
e2e_check "a rebuild adds no memory (median slope of the level $rebuild_rise KiB a rebuild, at most 0.2 % of $first_level)" \
    awk -v r="$rebuild_rise" -v b="$first_level" 'BEGIN {exit !(r <= b * 0.002)}'
e2e_check "the minutes between rebuilds add no memory (median slope of the highest sample $minute_rise KiB a minute, at most 0.2 %)" \
    awk -v r="$minute_rise" -v b="$first_level" 'BEGIN {exit !(r <= b * 0.002)}'
e2e_check "the one step of the platform is under 10 % ($step_rise KiB)" \
    awk -v r="$step_rise" -v b="$first_level" 'BEGIN {exit !(r < b * 0.10)}'
e2e_check "resident memory grows less than 2 % beside that step ($first_level -> $last_level KiB)" \
    awk -v a="$first_level" -v z="$last_level" -v r="$step_rise" 'BEGIN {exit !(z - r - a < a * 0.02)}'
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
e2e_check "the device was rebuilt through the dialog ($rebuilds times)" test "$rebuilds" -gt 0

cat <<EOF
soak figures (${final%% *} s, baseline at ${baseline%% *} s, samples in $samples):
  resident memory  ${base_rss} KiB -> ${end_rss} KiB ($growth %; range ${min_rss}-${max_rss} KiB)
  memory levels    ${first_level} KiB -> ${last_level} KiB over $memory_levels stretches; median rise a rebuild ${rebuild_rise} KiB, a minute ${minute_rise} KiB; largest single rise ${step_rise} KiB
  handles          ${base_handles} -> ${end_handles} (max ${max_handles})
  GDI objects      ${gdi_text}
  threads          ${base_threads} -> ${end_threads}
  X windows        ${base_windows} -> ${end_windows}
  keys pressed     $keys
  dialog rebuilds  $rebuilds ($rebuilds_changed with changed settings; scene back within ${rebuild_longest} s at most)
  message boxes    0
  exit code        $E2E_EXIT_CODE
EOF
echo "PASS: $E2E_NAME"
