#!/usr/bin/env bash
# Runs a program on an X display of its own (Xvfb, 1280x1024) with no window manager, so
# windows have no frame and get exactly the geometry they ask for.
# Usage: on_bare_display.sh PROGRAM [ARGS...]; exit status 77 when Xvfb is missing, else
# the program's.
set -euo pipefail
source "$(dirname "$0")/../support/own_display.sh"
start_own_display || exit $?
trap stop_own_display EXIT
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
