#!/usr/bin/env bash
# The stress run: the program driven as a user in a hurry would drive it.
# 200 resizes of varied sizes with a maximise and a restore every tenth one,
# 50 Alt+Enter round trips at full pace, 20 OKs and 10 cancels of the
# "Direct3D Settings" dialog, Space and the camera keys in between, then Esc.
# It must end with exit code 0, no message box may ever stand, and frames must
# still be drawn at the end. The figures are printed last.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"
source "$here/../e2e/dialog-common.sh"
source "$here/soak-common.sh"
e2e_init "$@"

STRESS_RESIZES=${STRESS_RESIZES:-200}
STRESS_ALT_ENTERS=${STRESS_ALT_ENTERS:-50}
STRESS_DIALOG_OKS=${STRESS_DIALOG_OKS:-20}
STRESS_DIALOG_CANCELS=${STRESS_DIALOG_CANCELS:-10}
keys=0
maximise_toggles=0
started_at=$SECONDS

# A key of the scene into the window, one frame long; they take turns.
scene_keys=(space Left Up Right Down z x)
stress_key() {
    e2e_hold_key "${scene_keys[$((keys % ${#scene_keys[@]}))]}"
    keys=$((keys + 1))
}

e2e_start "$E2E_DEBUG_RESETS"
e2e_wait_window
e2e_wait_scene
e2e_focus

# ---- resizes ---------------------------------------------------------------
e2e_note "phase: $STRESS_RESIZES resizes"
for ((i = 1; i <= STRESS_RESIZES; i++)); do
    width=$((220 + (i * 137) % 700))
    height=$((180 + (i * 89) % 500))
    xdotool windowsize "$E2E_WINDOW" "$width" "$height"
    sleep 0.05
    if ((i % 10 == 0)); then
        e2e_toggle_maximise
        sleep 0.3
        e2e_toggle_maximise
        maximise_toggles=$((maximise_toggles + 2))
        sleep 0.2
    fi
    if ((i % 3 == 0)); then
        e2e_focus
        stress_key
    fi
    if ((i % 20 == 0)); then
        e2e_program_running || e2e_fail "the program ended during the resizes (after $i)"
        soak_no_box || e2e_fail "a box stood after resize $i"
    fi
done
soak_expect_no_box "after the resizes"

# ---- Alt+Enter ---------------------------------------------------------------
e2e_note "phase: $STRESS_ALT_ENTERS Alt+Enter round trips at full pace"
for ((i = 1; i <= STRESS_ALT_ENTERS; i++)); do
    for half in there back; do
        timeout 5 xdotool windowfocus "$E2E_WINDOW" >/dev/null 2>&1 || true
        xdotool keydown alt key Return key shift keyup alt
    done
    if ((i % 10 == 0)); then
        e2e_program_running || e2e_fail "the program ended during the Alt+Enter round trips (after $i)"
        soak_no_box || e2e_fail "a box stood after Alt+Enter round trip $i"
    fi
done
# Back in the window, and drawing.
sleep 2
presents=$(e2e_presents)
e2e_wait_presents_after $((presents + 30)) 30
soak_expect_no_box "after the Alt+Enter round trips"
e2e_check "windowed again after an even number of switches ($(e2e_last_reset_value windowed))" \
    test "$(($(e2e_last_reset_value windowed)))" -eq 1

# ---- the dialog ------------------------------------------------------------------
e2e_note "phase: $STRESS_DIALOG_OKS dialog OKs and $STRESS_DIALOG_CANCELS cancels"
SOAK_ALLOWED_WINDOW=$DIALOG_TITLE
for ((i = 1; i <= STRESS_DIALOG_OKS + STRESS_DIALOG_CANCELS; i++)); do
    dialog_open_by_f2 >/dev/null
    if ((i <= STRESS_DIALOG_OKS)); then
        dialog_press Return
    else
        dialog_press Escape
    fi
    dialog_wait_closed >/dev/null
    e2e_focus
    stress_key
    soak_no_box || e2e_fail "a box stood after dialog round $i"
done
SOAK_ALLOWED_WINDOW=

# ---- the end -----------------------------------------------------------------------
for ((i = 0; i < 14; i++)); do
    e2e_focus
    stress_key
done
presents=$(e2e_presents)
e2e_wait_presents_after $((presents + 30)) 30
presents_at_end=$(($(e2e_presents) - presents))
soak_expect_no_box "at the end"
e2e_press Escape
e2e_wait_exit 30
e2e_check 'exit code 0' test "$E2E_EXIT_CODE" -eq 0
e2e_expect_nothing_left

cat <<EOF
stress figures:
  resizes               $STRESS_RESIZES (with $maximise_toggles maximise/restore toggles)
  Alt+Enter round trips $STRESS_ALT_ENTERS
  dialog OKs / cancels  $STRESS_DIALOG_OKS / $STRESS_DIALOG_CANCELS
  scene keys pressed    $keys
  device resets         $(e2e_resets)
  devices created       $(e2e_count 'Created device')
  frames presented      $(e2e_presents) (of them $presents_at_end in the last wait)
  message boxes         0
  exit code             $E2E_EXIT_CODE
  duration              $((SECONDS - started_at)) s
EOF
echo "PASS: $E2E_NAME"
