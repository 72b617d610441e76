#!/usr/bin/env bash
# fullscreen-round-trips.sh with no window manager at all (Xvfb alone), on a
# display of its own.
export PARALLAX_E2E_WINDOW_MANAGER=none
source "$(dirname "$0")/fullscreen-round-trips.sh"
