#!/usr/bin/env bash
# Runs a command on a private virtual X display with a window manager, as a
# user's desktop has one: the framework's windows need the atoms a window
# manager creates. The display and the window manager end with the command.
#
# Usage: scripts/with-desktop.sh COMMAND [ARGS...]
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: scripts/with-desktop.sh COMMAND [ARGS...]" >&2
  exit 2
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  # Give the window manager a moment to claim the screen.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  status=0
  "$@" || status=$?
  kill "$wm" 2>/dev/null || true
  exit "$status"' with-desktop "$@"
