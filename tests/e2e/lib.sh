# Shared helpers of the end-to-end scripts, sourced by each of them.
#
# A script is run by ctest as `bash script.sh RUN_DIR WINE_WRAPPER PREFIX`
# on the test display (DISPLAY, Xvfb 1024x768x24 with openbox). It calls
# e2e_init "$@", drives parallax.exe from the run folder with the helpers
# below and ends with e2e_finish. Every wait is bounded; a failed check ends
# the script with "FAIL: ..." first, then the program's own debugger lines; the
# Wine trace stays in the log file it names. The EXIT trap ends every process
# the script started (they carry a marker in their environment), so no run
# leaves a process behind. Logs and screenshots of a script stay in
# artefacts/e2e/<name>/ of the build (E2E_ARTEFACTS_DIR).

set -euo pipefail

# The clear colour of the scene as RRGGBB, seen where nothing is drawn over it
# (the top corners of the view), read from the program's own definition. Set
# E2E_EXACT_CLEAR_COLOUR=0 to check only that the client area is neither the
# class brush (white) nor black.
E2E_CLEAR_COLOUR=${E2E_CLEAR_COLOUR:-$(sed -n 's/.*kClearColor = 0x00\([0-9A-Fa-f]\{6\}\).*/\1/p' \
    "$(dirname "${BASH_SOURCE[0]}")/../../demo/ClearColor.h" | tr a-f A-F)}
E2E_EXACT_CLEAR_COLOUR=${E2E_EXACT_CLEAR_COLOUR:-1}

# Screen of the test display; the only fullscreen mode Wine offers.
E2E_SCREEN_WIDTH=1024
E2E_SCREEN_HEIGHT=768

# The lines of Wine's debug output the checks read: device creation, resets
# with the parameters wined3d applies, presents, window creation, errors and
# the program's own debugger output.
E2E_LOG_FILTER='d3d9_CreateDevice|d3d9_device_Reset|d3d9_device_Present|wined3d_device_reset (backbuffer_width|backbuffer_height|windowed) |WIN_CreateWindowEx|:err:|OutputDebugString'
# Channels for the checks of resets; without +d3d Wine does not log the
# back-buffer size.
E2E_DEBUG_FRAMES='-all,err+all,+debugstr,+d3d9'
E2E_DEBUG_RESETS='-all,err+all,+debugstr,+d3d9,+d3d'

e2e_note() {
    echo "# $*"
}

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_WINDOW:-}" ]; then
        echo "--- window $E2E_WINDOW at $(e2e_geometry "$E2E_WINDOW"), client at $(e2e_client_geometry)" >&2
    fi
    if [ -n "${E2E_LOG:-}" ] && [ -f "$E2E_LOG" ]; then
        echo "--- program log: $E2E_LOG ($(wc -l <"$E2E_LOG") lines, $(grep -c 'd3d9_device_Present' "$E2E_LOG" || true) presents); the program's own lines:" >&2
        grep -a 'OutputDebugString' "$E2E_LOG" | tail -n 10 >&2 || true
    fi
    exit 1
}

e2e_check() {
    local description=$1
    shift
    if "$@"; then
        e2e_note "ok: $description"
    else
        e2e_fail "$description"
    fi
}

# e2e_use_run_copy NAME: later starts run from a fresh copy of the run folder
# the script was given, which the script may change.
e2e_use_run_copy() {
    local copy=$E2E_WORK/run-$1
    rm -rf "$copy"
    mkdir -p "$copy"
    cp -a "$E2E_GIVEN_RUN_DIR"/. "$copy"/
    rm -f "$copy/screenshot.png"
    E2E_RUN_DIR=$copy
    E2E_PROGRAM=$copy/parallax.exe
}

# e2e_init RUN_DIR WINE_WRAPPER PREFIX
e2e_init() {
    [ $# -ge 3 ] || { echo "usage: $0 RUN_DIR WINE_WRAPPER PREFIX" >&2; exit 2; }
    E2E_RUN_DIR=$(cd "$1" && pwd)
    E2E_GIVEN_RUN_DIR=$E2E_RUN_DIR
    E2E_WRAPPER=$2
    E2E_PREFIX=$3
    E2E_NAME=$(basename "$0" .sh)
    E2E_WORK=${E2E_ARTEFACTS_DIR:-$(dirname "$E2E_RUN_DIR")/artefacts}/e2e/$E2E_NAME
    E2E_PROGRAM=$E2E_RUN_DIR/parallax.exe
    E2E_PROGRAM_PID=
    E2E_LOG=
    E2E_WINDOW=
    E2E_STARTS=0
    [ -n "${DISPLAY:-}" ] || { echo "FAIL: DISPLAY is not set" >&2; exit 1; }
    [ -f "$E2E_PROGRAM" ] || { echo "FAIL: $E2E_PROGRAM does not exist" >&2; exit 1; }
    rm -rf "$E2E_WORK"
    mkdir -p "$E2E_WORK"
    export WINEPREFIX=$E2E_PREFIX
    # The scripts follow the program's output while it runs.
    export PARALLAX_WINE_OUTPUT=stream
    # Every process this run starts inherits the marker; the leftover check and
    # the clean-up find them by it and by nothing else.
    E2E_MARK=$E2E_NAME-$$-$RANDOM$RANDOM
    export PARALLAX_E2E_MARK=$E2E_MARK
    trap e2e_cleanup EXIT
    # Start on a fresh Wine server, not on one an earlier test still holds.
    e2e_wait_wineserver_gone
}

# PIDs of the live processes started by this run (carrying the marker).
e2e_marked_processes() {
    local environ pid entries entry
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        entries=()
        mapfile -d '' entries 2>/dev/null <"$environ" || continue
        for entry in "${entries[@]}"; do
            if [ "$entry" = "PARALLAX_E2E_MARK=$E2E_MARK" ]; then
                # Zombies hold no resources and vanish with their parent.
                if [ "$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null)" != Z ]; then
                    echo "$pid"
                fi
                break
            fi
        done
    done
}

e2e_describe_processes() {
    local pid
    for pid in "$@"; do
        echo "  $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null || true)"
    done
}

e2e_wait_wineserver_gone() {
    timeout 30 wineserver -w >/dev/null 2>&1 || true
}

e2e_cleanup() {
    local status=$?
    set +e
    local leftovers
    if [ -n "$E2E_PROGRAM_PID" ] && kill -0 "$E2E_PROGRAM_PID" 2>/dev/null; then
        echo "# clean-up: the program is still running; ending it" >&2
        timeout 10 wineserver -k >/dev/null 2>&1
    fi
    leftovers=$(e2e_marked_processes)
    if [ -n "$leftovers" ]; then
        echo "# clean-up: ending processes left by this run:" >&2
        e2e_describe_processes $leftovers >&2
        timeout 10 wineserver -k >/dev/null 2>&1
        sleep 0.5
        kill $(e2e_marked_processes) 2>/dev/null
        sleep 0.5
        kill -9 $(e2e_marked_processes) 2>/dev/null
    fi
    [ -n "$E2E_PROGRAM_PID" ] && wait "$E2E_PROGRAM_PID" 2>/dev/null
    exit "$status"
}

# e2e_wait_until SECONDS DESCRIPTION COMMAND...: polls COMMAND every 0.1 s.
e2e_wait_until() {
    local seconds=$1 description=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            e2e_fail "timed out after ${seconds} s waiting for: $description"
        fi
        sleep 0.1
    done
}

# e2e_start [WINEDEBUG]: starts parallax.exe in the background from the run
# folder; its filtered debug output goes to E2E_LOG.
e2e_start() {
    e2e_start_in "$E2E_RUN_DIR" ./parallax.exe "$@"
}

# e2e_start_in FOLDER PROGRAM [WINEDEBUG]: the same with FOLDER as the working
# folder and PROGRAM, a path Wine takes, as the program started.
e2e_start_in() {
    local folder=$1 program=$2 debug=${3:-$E2E_DEBUG_FRAMES}
    E2E_STARTS=$((E2E_STARTS + 1))
    E2E_LOG=$E2E_WORK/program-$E2E_STARTS.log
    E2E_WINDOW=
    : >"$E2E_LOG"
    (
        set +e +o pipefail
        cd "$folder"
        WINEDEBUG=$debug "$E2E_WRAPPER" "$E2E_PREFIX" "$program" 2>&1 >/dev/null |
            grep --line-buffered -aE "$E2E_LOG_FILTER" >"$E2E_LOG"
        exit "${PIPESTATUS[0]}"
    ) &
    E2E_PROGRAM_PID=$!
    e2e_note "started $program in $folder (WINEDEBUG=$debug), log $E2E_LOG"
}

e2e_program_running() {
    [ -n "$E2E_PROGRAM_PID" ] && kill -0 "$E2E_PROGRAM_PID" 2>/dev/null
}

# The visible top-level X window of the program: title "main", class
# "parallax.exe".
e2e_find_window() {
    local window
    for window in $(xdotool search --onlyvisible --name '^main$' 2>/dev/null); do
        if [ "$(xprop -id "$window" WM_CLASS 2>/dev/null)" = 'WM_CLASS(STRING) = "parallax.exe", "parallax.exe"' ]; then
            echo "$window"
            return
        fi
    done
}

e2e_window_shown() {
    e2e_program_running || e2e_fail "parallax.exe ended before its window was shown"
    E2E_WINDOW=$(e2e_find_window)
    [ -n "$E2E_WINDOW" ]
}

# e2e_wait_window [SECONDS]: sets E2E_WINDOW.
e2e_wait_window() {
    e2e_wait_until "${1:-30}" "the window titled \"main\"" e2e_window_shown
}

# The client area of a top-level Wine window is its child X window, the one
# Direct3D presents into; without one (before the device exists) the whole
# X window.
e2e_client_window() {
    local child
    child=$(xwininfo -children -id "$E2E_WINDOW" 2>/dev/null | awk '/^ +0x[0-9a-f]+ /{print $1; exit}')
    echo "${child:-$E2E_WINDOW}"
}

# e2e_geometry WINDOW: "X Y WIDTH HEIGHT" on the screen.
e2e_geometry() {
    xwininfo -id "$1" 2>/dev/null | awk '
        /Absolute upper-left X/ {x = $NF}
        /Absolute upper-left Y/ {y = $NF}
        /^ +Width:/ {w = $NF}
        /^ +Height:/ {h = $NF}
        END {print x, y, w, h}'
}

e2e_client_geometry() {
    e2e_geometry "$(e2e_client_window)"
}

# The outer frame openbox draws around the window (title bar included).
e2e_frame_geometry() {
    local parent
    parent=$(xwininfo -tree -id "$E2E_WINDOW" | awk '/Parent window id/{print $4}')
    e2e_geometry "$parent"
}

# e2e_focus_window WINDOW DESCRIPTION: gives WINDOW the keyboard focus, or
# fails with "could not focus DESCRIPTION".
e2e_focus_window() {
    timeout 5 xdotool windowfocus --sync "$1" >/dev/null 2>&1 ||
        e2e_fail "could not focus $2"
}

e2e_focus() {
    e2e_focus_window "$E2E_WINDOW" "window $E2E_WINDOW"
}

# e2e_hold_key KEY [MODIFIER...]: the key held for a frame with its
# modifiers, into whatever window has the focus.
e2e_hold_key() {
    local key=$1 modifier
    shift
    for modifier in "$@"; do xdotool keydown "$modifier"; done
    xdotool keydown "$key"
    sleep 0.1
    xdotool keyup "$key"
    for modifier in "$@"; do xdotool keyup "$modifier"; done
}

# e2e_press KEY [MODIFIER...]: the key held for a frame with its modifiers,
# into the focused window.
e2e_press() {
    e2e_focus
    e2e_hold_key "$@"
}

# e2e_click_window X Y: a left click at X, Y of the program's X window (its
# top left is the menu bar while windowed).
e2e_click_window() {
    e2e_focus
    xdotool mousemove --window "$E2E_WINDOW" "$1" "$2" sleep 0.1 click 1
}

# A visible window titled TITLE other than the main window (a message box of
# the program); sets E2E_BOX.
e2e_box_shown() {
    local window
    E2E_BOX=
    for window in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        [ "$window" = "${E2E_WINDOW:-}" ] && continue
        E2E_BOX=$window
        return 0
    done
    return 1
}

# e2e_box_gone WINDOW: the window no longer shows.
e2e_box_gone() {
    ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

# A visible window of the program other than the main window: an open popup
# menu. Sets E2E_POPUP.
e2e_popup_shown() {
    local window
    E2E_POPUP=
    for window in $(xdotool search --onlyvisible --class '^parallax\.exe$' 2>/dev/null); do
        [ "$window" = "$E2E_WINDOW" ] && continue
        E2E_POPUP=$window
        return 0
    done
    return 1
}

e2e_wait_popup() {
    e2e_wait_until 10 "a popup menu of the program" e2e_popup_shown
}

# Alt+Enter; a key between Return and the release of Alt keeps Wine from
# opening the menu bar when Alt is released.
e2e_alt_enter() {
    e2e_focus
    xdotool keydown alt key Return key shift keyup alt
}

# e2e_screenshot NAME: a capture of the whole screen into the work folder;
# prints its path.
e2e_screenshot() {
    local file=$E2E_WORK/$1.png
    timeout 20 import -window root "$file" || e2e_fail "screen capture failed"
    echo "$file"
}

# e2e_pixel FILE X Y: the colour at screen position X, Y as RRGGBB.
e2e_pixel() {
    convert "$1" -format "%[hex:p{$2,$3}]" info: 2>/dev/null | cut -c1-6
}

# e2e_scene_colour_at FILE X Y: the pixel shows the scene: not the class
# brush, not black, and the clear colour where exact checking is on.
e2e_scene_colour_at() {
    local colour
    colour=$(e2e_pixel "$1" "$2" "$3")
    case "$colour" in
    FFFFFF | 000000 | "") return 1 ;;
    esac
    [ "$E2E_EXACT_CLEAR_COLOUR" != 1 ] || [ "$colour" = "$E2E_CLEAR_COLOUR" ]
}

# e2e_scene_shown: a fresh capture shows the scene in both top corners of
# the client area. The client X window may appear only after the first frames,
# so its place is read anew every time.
e2e_scene_shown() {
    local x y width height file
    read -r x y width height <<<"$(e2e_client_geometry)"
    file=$(e2e_screenshot scene)
    E2E_SCENE_PROBE="client $x $y ${width}x${height}: $(e2e_pixel "$file" $((x + 2)) $((y + 2))) at $((x + 2)),$((y + 2)), $(e2e_pixel "$file" $((x + width - 3)) $((y + 2))) at $((x + width - 3)),$((y + 2))"
    e2e_scene_colour_at "$file" $((x + 2)) $((y + 2)) &&
        e2e_scene_colour_at "$file" $((x + width - 3)) $((y + 2))
}

# e2e_wait_scene [SECONDS]: the client area shows frames.
e2e_wait_scene() {
    if ! e2e_wait_until_quiet "${1:-20}" e2e_scene_shown; then
        e2e_fail "the client area does not show the scene ($E2E_SCENE_PROBE; expected ${E2E_CLEAR_COLOUR}, exact=${E2E_EXACT_CLEAR_COLOUR}); see $E2E_WORK/scene.png"
    fi
}

# Like e2e_wait_until, but returns 1 on time-out instead of failing.
e2e_wait_until_quiet() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

# e2e_count PATTERN: lines of the log matching the extended regex.
e2e_count() {
    grep -cE "$1" "$E2E_LOG" || true
}

e2e_presents() {
    e2e_count 'd3d9_device_Present'
}

e2e_resets() {
    e2e_count 'd3d9_device_Reset'
}

e2e_count_above() {
    [ "$(e2e_count "$1")" -gt "$2" ]
}

# e2e_wait_presents_after N [SECONDS]: more than N presents logged.
e2e_wait_presents_after() {
    e2e_wait_until "${2:-20}" "presents beyond $1" e2e_count_above 'd3d9_device_Present' "$1"
}

# The last value wined3d logged for a reset parameter (backbuffer_width, ...).
e2e_last_reset_value() {
    grep -aE "wined3d_device_reset $1 " "$E2E_LOG" | tail -n1 | awk '{print $NF}'
}

# e2e_expect_resets N: exactly N resets so far, and none more while the
# program goes on presenting frames.
e2e_expect_resets() {
    local expected=$1 presents
    e2e_wait_until 20 "reset number $expected" e2e_count_above 'd3d9_device_Reset' $((expected - 1))
    presents=$(e2e_presents)
    e2e_wait_presents_after $((presents + 30))
    e2e_check "exactly $expected reset(s) so far (counted $(e2e_resets))" test "$(e2e_resets)" -eq "$expected"
}

# e2e_expect_back_buffer WIDTH HEIGHT WINDOWED: the last reset applied a back
# buffer of that size, windowed (1) or fullscreen (0).
e2e_expect_back_buffer() {
    local width height windowed
    width=$(e2e_last_reset_value backbuffer_width)
    height=$(e2e_last_reset_value backbuffer_height)
    windowed=$(e2e_last_reset_value windowed)
    e2e_check "last reset: back buffer ${1}x${2}, windowed $3 (logged ${width}x${height}, windowed $windowed)" \
        test "${width}x${height} $((windowed))" = "${1}x${2} $3"
}

# e2e_wait_client_size WIDTH HEIGHT
e2e_client_size_is() {
    local x y width height
    read -r x y width height <<<"$(e2e_client_geometry)"
    [ "${width}x${height}" = "${1}x${2}" ]
}

e2e_wait_client_size() {
    e2e_wait_until 20 "client area ${1}x${2}" e2e_client_size_is "$1" "$2"
}

# e2e_start_with_resets: the program started with the device-reset trace, up
# to its first frames in a client area of the start size, 512 by 512.
e2e_start_with_resets() {
    e2e_start "$E2E_DEBUG_RESETS"
    e2e_wait_window
    e2e_wait_scene
    e2e_wait_client_size 512 512
}

e2e_client_size_is_not() {
    ! e2e_client_size_is "$1" "$2"
}

# Double click on the middle of openbox's title bar: maximise or restore.
e2e_toggle_maximise() {
    local x y width height
    read -r x y width height <<<"$(e2e_frame_geometry)"
    xdotool mousemove $((x + width / 2)) $((y + 8)) click --repeat 2 --delay 80 1
}

# e2e_drag FROM_X FROM_Y TO_X TO_Y: a left-button drag on the screen, in
# steps, as a hand would make it.
e2e_drag() {
    local from_x=$1 from_y=$2 to_x=$3 to_y=$4 step
    xdotool mousemove "$from_x" "$from_y" sleep 0.2 mousedown 1 sleep 0.2
    for step in 1 2 3 4; do
        xdotool mousemove $((from_x + (to_x - from_x) * step / 4)) $((from_y + (to_y - from_y) * step / 4)) sleep 0.1
    done
    xdotool sleep 0.2 mouseup 1
}

# e2e_window_state_is Iconic|Normal: the ICCCM state openbox gives the window.
e2e_window_state_is() {
    xprop -id "$E2E_WINDOW" WM_STATE 2>/dev/null | grep -q "window state: $1"
}

e2e_window_gone() {
    [ -z "$(e2e_find_window)" ]
}

e2e_program_ended() {
    ! e2e_program_running
}

# e2e_wait_exit [SECONDS]: waits for the program to end; sets E2E_EXIT_CODE.
e2e_wait_exit() {
    e2e_wait_until "${1:-20}" "parallax.exe to end" e2e_program_ended
    E2E_EXIT_CODE=0
    wait "$E2E_PROGRAM_PID" || E2E_EXIT_CODE=$?
    E2E_PROGRAM_PID=
    e2e_note "parallax.exe ended with exit code $E2E_EXIT_CODE"
}

# After the program ended: the Wine server and its helper processes end too,
# and nothing this run started is left.
e2e_expect_nothing_left() {
    local leftovers
    e2e_wait_wineserver_gone
    leftovers=$(e2e_marked_processes)
    if [ -n "$leftovers" ]; then
        echo "processes left behind:" >&2
        e2e_describe_processes $leftovers >&2
        e2e_fail "processes of the run are left behind"
    fi
    e2e_note "ok: no process of the run is left"
}

e2e_finish() {
    e2e_program_running && e2e_fail "parallax.exe is still running at the end"
    e2e_expect_nothing_left
    echo "PASS: $E2E_NAME"
}
