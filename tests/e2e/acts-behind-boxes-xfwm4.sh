#!/usr/bin/env bash
# acts-behind-boxes.sh under xfwm4, on a display of its own.
export PARALLAX_E2E_WINDOW_MANAGER=xfwm4
source "$(dirname "$0")/acts-behind-boxes.sh"
