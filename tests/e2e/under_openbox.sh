#!/usr/bin/env bash
# Runs a program on an X display of its own (Xvfb, 1280x1024) managed by openbox, so
# windows get real frames, captions, stacking and close requests. The display is its
# own so the window manager never meets the windows of tests running beside it.
# Usage: under_openbox.sh PROGRAM [ARGS...]; exit status 77 when Xvfb or openbox is
# missing, else the program's.
set -euo pipefail
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }
source "$(dirname "$0")/../support/own_display.sh"
start_own_display || exit $?

work="$(mktemp -d)"
ready="$work/ready"
# openbox runs its start-up command once it manages the screen.
openbox --startup "touch $ready" >"$work/openbox.log" 2>&1 &
ob=$!
trap 'kill "$ob" 2>/dev/null || true; wait "$ob" 2>/dev/null || true; rm -rf "$work"; stop_own_display' EXIT
until [[ -e "$ready" ]]; do
    if ! kill -0 "$ob" 2>/dev/null; then
        echo "openbox did not start:"
        cat "$work/openbox.log"
        exit 1
    fi
    sleep 0.1
done
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
