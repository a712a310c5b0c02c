#!/usr/bin/env bash
# Runs a program on an X display of its own (Xvfb, 1280x1024) managed by openbox, so
# windows get real frames, captions, stacking and close requests. The display is its
# own so the window manager never meets the windows of tests running beside it.
# Usage: under_openbox.sh PROGRAM [ARGS...]; exit status 77 when Xvfb or openbox is
# missing, else the program's.
set -euo pipefail
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing"; exit 77; }
command -v openbox >/dev/null || { echo "openbox is missing"; exit 77; }

if [[ "${KX_UNDER_OPENBOX:-}" != "1" ]]; then
    KX_UNDER_OPENBOX=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

work="$(mktemp -d)"
ready="$work/ready"
# openbox runs its start-up command once it manages the screen.
openbox --startup "touch $ready" >"$work/openbox.log" 2>&1 &
ob=$!
trap 'kill "$ob" 2>/dev/null || true; wait "$ob" 2>/dev/null || true; rm -rf "$work"' EXIT
for ((i = 0; i < 100; i++)); do [[ -e "$ready" ]] && break; sleep 0.1; done
if [[ ! -e "$ready" ]]; then
    echo "openbox did not start:"
    cat "$work/openbox.log"
    exit 77
fi
status=0
QT_QPA_PLATFORM=xcb "$@" || status=$?
exit "$status"
