#!/usr/bin/env bash
# kestrix ended by SIGTERM or SIGINT while its video test runs: the video program is
# stopped and reaped before kestrix ends, so none is left running. Drives the menus with
# the keyboard on the X display (xvfb-run) through xdotool.
# Usage: gui_video_signal.sh KESTRIX_BINARY
set -uo pipefail
# Job control, so the programs started in the background take SIGINT as a user's would.
set -m
kestrix="$1"
source "$(dirname "$0")/../support/gui_session.sh"

for signal in TERM INT; do
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" "$kestrix" &
    pid=$!
    main="$(find_window '^KESTRIX$' 20)" || { echo "the main window did not appear"; exit 1; }
    keys "$main" alt+o v        # Options > Run Video Test
    keys "$main" alt+f n        # File > New Test
    child=""
    for ((i = 0; i < 600; i++)); do
        child="$(video_child "$pid")" && break
        kill -0 "$pid" 2>/dev/null || { echo "kestrix ended before its video test"; exit 1; }
        sleep 0.1
    done
    [[ -n "$child" ]] || { echo "kestrix started no video program"; exit 1; }
    since="$(started "$child")"
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    pid=""
    expected=$((128 + $(kill -l "$signal")))
    [[ $status == "$expected" ]] || { echo "SIG$signal: kestrix ended with status $status, not $expected"; exit 1; }
    if [[ -e "/proc/$child" && "$(started "$child")" == "$since" ]]; then
        state="$(sed 's/.*) //' "/proc/$child/stat" | awk '{print $1 ", parent " $2}')"
        kill -KILL "$child" 2>/dev/null
        echo "SIG$signal: the video program (pid $child) outlived kestrix: state $state"
        exit 1
    fi
done
echo "ok: SIGTERM and SIGINT during the video test stop the video program with kestrix"
