#!/usr/bin/env bash
# What the user does on the main window while a box of the start-up stands
# (the boxes have no owner, so the window stays live under them): with a
# damaged and a missing hlsl.fx (the effect's "ERROR" box, shown from the
# scene's resource hook) and a damaged normal.bmp (the offer of the reference
# device, then the fatal message), the main window is closed by its title-bar
# button, or gets Esc, F2, or Alt+Enter and then the File menu's first
# command, while the first box stands: the dialog that command opens waits
# for the box. Then every box is answered and
# a settings dialog that opens is cancelled: no crash, never the false box of
# a leak, a close ends the program with no other box, and after F2 or
# Alt+Enter the program goes on drawing once the boxes are gone; Esc then
# ends it. Every run ends with exit code 0.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/demo-common.sh"
source "$(dirname "$0")/dialog-common.sh"
source "$(dirname "$0")/lifecycle-common.sh"
# A crash is traced as an unhandled exception.
E2E_LOG_FILTER="$E2E_LOG_FILTER|Unhandled|page fault"
lifecycle_init "$@"

# set_dword FILE OFFSET VALUE: the little-endian 32-bit field at OFFSET.
set_dword() {
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($3 & 255)) $((($3 >> 8) & 255)) \
        $((($3 >> 16) & 255)) $((($3 >> 24) & 255)))" |
        dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

# damage MEDIA: the run copy gets the damaged file; prints the title of the
# first box.
damage() {
    case "$1" in
    effect-damaged)
        head -c 2000 "$E2E_GIVEN_RUN_DIR/hlsl.fx" >"$E2E_RUN_DIR/hlsl.fx"
        echo ERROR
        ;;
    effect-missing)
        rm -f "$E2E_RUN_DIR/hlsl.fx"
        echo ERROR
        ;;
    normal-damaged)
        # A height of the most negative number: the image is refused.
        set_dword "$E2E_RUN_DIR/normal.bmp" 22 $((0x80000000))
        echo main
        ;;
    esac
}

# The program's main window: titled "main" like the program's own boxes,
# but the only one with a menu bar, so the largest.
acts_main_window() {
    local window width best= best_width=0
    for window in $(xdotool search --onlyvisible --name '^main$' 2>/dev/null); do
        [ "$(xprop -id "$window" WM_CLASS 2>/dev/null)" = 'WM_CLASS(STRING) = "parallax.exe", "parallax.exe"' ] || continue
        width=$(e2e_geometry "$window" | awk '{print $3}')
        if [ "${width:-0}" -gt "$best_width" ]; then
            best=$window
            best_width=$width
        fi
    done
    [ "$best_width" -ge 500 ] && E2E_WINDOW=$best
}

acts_window_shown() {
    e2e_program_running || e2e_fail "parallax.exe ended before its window was shown"
    acts_main_window
}

# A box of the program: a window titled ERROR or main other than the main
# window; sets E2E_BOX.
acts_box_shown() {
    e2e_box_shown ERROR || e2e_box_shown main
}

# The title-bar button that closes the window: the right end of the title
# bar the window manager draws, or, without a frame, Alt+F4.
acts_close_by_title_bar() {
    local x y width height
    read -r x y width height <<<"$(e2e_frame_geometry)"
    if [ "$width" -gt "$(e2e_geometry "$E2E_WINDOW" | awk '{print $3}')" ]; then
        xdotool mousemove $((x + width - 10)) $((y + 10)) sleep 0.2 click 1
    else
        e2e_focus
        xdotool key alt+F4
    fi
}

# A click into the main window's client area, as a user gives it the keys
# while the box stands; the window then has the activation.
acts_activate_main_window() {
    e2e_focus
    xdotool mousemove --window "$E2E_WINDOW" 256 300 sleep 0.1 click 1 sleep 0.3
}

# act ACT: on the main window, while the box stands.
act() {
    case "$1" in
    close) acts_close_by_title_bar ;;
    escape)
        acts_activate_main_window
        e2e_hold_key Escape
        ;;
    f2)
        acts_activate_main_window
        e2e_hold_key F2
        ;;
    alt-enter-menu)
        # Alt+Enter reaches no accelerator under the box; the user then
        # takes the File menu's first command, "Config display".
        acts_activate_main_window
        xdotool keydown alt key Return keyup alt
        sleep 0.5
        xdotool mousemove --window "$E2E_WINDOW" 14 10 sleep 0.1 click 1 sleep 0.5
        xdotool key Down sleep 0.2 key Return
        ;;
    esac
}

# Answers every box and cancels every dialog until the program has stood a
# while with neither, or has ended. Sets ACTS_BOXES and ACTS_DIALOGS.
answer_everything() {
    ACTS_BOXES=0
    ACTS_DIALOGS=0
    local quiet_since=$SECONDS try
    while e2e_program_running && [ $((SECONDS - quiet_since)) -lt 4 ]; do
        if acts_box_shown; then
            ACTS_BOXES=$((ACTS_BOXES + 1))
            e2e_screenshot "$ACTS_CASE-box-$ACTS_BOXES" >/dev/null
            for try in 1 2 3 4; do
                # The act may have raised and activated the main window over
                # the box: the box is raised again, and a click into its text
                # gives it the activation back.
                xdotool windowraise "$E2E_BOX" 2>/dev/null || true
                sleep 0.3
                timeout 5 xdotool windowfocus --sync "$E2E_BOX" >/dev/null 2>&1 || true
                xdotool mousemove --window "$E2E_BOX" 20 20 sleep 0.1 click 1 sleep 0.2
                xdotool key Return
                demo_wait_gone "$E2E_BOX" 3 && break
            done
            e2e_box_gone "$E2E_BOX" || e2e_fail "$ACTS_CASE: the box $E2E_BOX does not close"
            quiet_since=$SECONDS
        elif e2e_program_running && dialog_shown; then
            ACTS_DIALOGS=$((ACTS_DIALOGS + 1))
            dialog_click_cancel
            dialog_wait_closed
            quiet_since=$SECONDS
        fi
        sleep 0.3
    done
}

no_crash_traced() {
    ! grep -qaE 'Unhandled|page fault' "$E2E_LOG"
}

# run_case MEDIA ACT
run_case() {
    local media=$1 act=$2 title expected_boxes presents
    ACTS_CASE=$media-$act
    e2e_use_run_copy "$ACTS_CASE"
    title=$(damage "$media")
    e2e_start
    e2e_wait_until 30 "the main window" acts_window_shown
    e2e_wait_until 30 "a box titled \"$title\"" e2e_box_shown "$title"
    sleep 0.5
    act "$act"
    sleep 1
    e2e_check "$ACTS_CASE: no crash while the box stands" no_crash_traced
    e2e_check "$ACTS_CASE: the settings dialog waits for the box" dialog_gone
    answer_everything
    e2e_check "$ACTS_CASE: no crash" no_crash_traced
    # The damaged normal map fails on the reference device too: its fatal
    # message follows the offer, unless the user has closed the program.
    expected_boxes=1
    if [ "$media" = normal-damaged ] && [ "$act" != close ]; then
        expected_boxes=2
    fi
    e2e_check "$ACTS_CASE: $expected_boxes box(es), no other ($ACTS_BOXES shown)" \
        test "$ACTS_BOXES" -eq "$expected_boxes"
    if e2e_program_running; then
        e2e_check "$ACTS_CASE: only a close or a fatal message ends the program" \
            test "$act" != close
        presents=$(e2e_presents)
        e2e_wait_presents_after $((presents + 30))
        e2e_note "ok: $ACTS_CASE: frames go on after the boxes"
        local dialogs=0
        [ "$act" = alt-enter-menu ] && dialogs=1
        e2e_check "$ACTS_CASE: the menu's command is taken once, after the box ($ACTS_DIALOGS dialog(s))" \
            test "$ACTS_DIALOGS" -eq "$dialogs"
        e2e_check "$ACTS_CASE: no box or other window of the program" dialog_only_main_window
        e2e_press Escape
    fi
    e2e_wait_exit
    e2e_check "$ACTS_CASE: no crash" no_crash_traced
    e2e_check "$ACTS_CASE: exit code 0" test "$E2E_EXIT_CODE" -eq 0
    e2e_wait_wineserver_gone
}

# ACTS_CASES="MEDIA-ACT ...": only those cases (to try one by hand).
for media in effect-damaged effect-missing normal-damaged; do
    for act in close escape f2 alt-enter-menu; do
        case " ${ACTS_CASES:-$media-$act} " in
        *" $media-$act "*) run_case "$media" "$act" ;;
        esac
    done
done
e2e_finish
