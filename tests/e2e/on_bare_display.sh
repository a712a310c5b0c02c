#!/usr/bin/env bash
# Runs a program on an X display of its own (Xvfb, 1280x1024) with no window manager, so
# windows have no frame and get exactly the geometry they ask for.
# Usage: on_bare_display.sh PROGRAM [ARGS...]; exit status 77 when Xvfb is missing, else
# the program's.
set -euo pipefail
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing"; exit 77; }
QT_QPA_PLATFORM=xcb exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
