#!/usr/bin/env bash
# A run stopped from the window, as a user stops it, on the X display (xvfb-run) through
# xdotool: Esc in the progress window once the first test has finished, then File > Save;
# the result file keeps the finished test's line and ends with "Test Aborted!", and no
# results database is made. Then File > Stop Test from the menu bar during the video
# test: the video program is stopped and reaped and kestrix goes on.
# Usage: gui_stop.sh KESTRIX_BINARY
set -uo pipefail
kestrix="$1"
source "$(dirname "$0")/../support/gui_session.sh"
fail() { echo "$1"; exit 1; }

# Polls `$@` every fifth of a second until it holds; status 1 when it did not within
# $limit polls or kestrix ended.
limit=3000
until_state() {
    for ((i = 0; i < limit; i++)); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.2
    done
    return 1
}
progress_caption() { xdotool search --onlyvisible --name ' finished$' getwindowname 2>/dev/null | head -1; }
past_first_test() { local c; c="$(progress_caption)"; [[ -n "$c" && "$c" != *Hashing* ]]; }
no_progress_window() { [[ -z "$(progress_caption)" ]]; }

XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" "$kestrix" &
pid=$!
main="$(find_window '^KESTRIX$' 20)" || fail "the main window did not appear"

# Esc in the progress window once the first test's caption has given way to the next.
keys "$main" alt+o c        # Options > Run CPU Test
keys "$main" alt+f n        # File > New Test
until_state past_first_test || fail "the run did not get past its first test"
bar="$(xdotool search --onlyvisible --name ' finished$' | head -1)"
keys "$bar" Escape
until_state no_progress_window || fail "Esc in the progress window did not stop the run"
keys "$main" alt+f s        # File > Save
dialog="$(find_window '^File Save$' 20)" || fail "File > Save opened no dialog after the stop"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 20 "$work/stopped.bmf"
xdotool key Return
saved() { [[ -s "$work/stopped.bmf" ]]; }
until_state saved || fail "no result file was written"
text="$(tr -d '\r' < "$work/stopped.bmf")"
[[ "$(tail -n 1 <<<"$text")" == "Test Aborted!" ]] || { echo "$text"; fail "the report does not end with Test Aborted!"; }
grep -q '^test 1\.) .*;  Score:  [0-9]*$' <<<"$text" || { echo "$text"; fail "the finished test's line is gone"; }
! grep -q '^OVERALL SCORE:' <<<"$text" || fail "a stopped run has an overall line"
[[ ! -e "$work/data/kestrix/results.sqlite" ]] || fail "the stopped run was kept in a results database"

# File > Stop Test from the menu bar while the video program runs.
keys "$main" alt+o v        # Options > Run Video Test
keys "$main" alt+f n        # File > New Test: saved, so no question
child=""
find_child() { child="$(video_child "$pid")"; }
until_state find_child || fail "kestrix started no video program"
since="$(started "$child")"
keys "$main" alt+f t        # File > Stop Test
gone() { [[ ! -e "/proc/$child" || "$(started "$child")" != "$since" ]]; }
limit=600
until_state gone || fail "the video program (pid $child) outlived the stopped run"
kill -0 "$pid" 2>/dev/null || fail "kestrix ended with the stopped video test"
kill -TERM "$pid"
wait "$pid"
pid=""
echo "ok: Esc stops a CPU run and the report saves; Stop Test ends the video program"
