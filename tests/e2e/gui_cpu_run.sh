#!/usr/bin/env bash
# End to end, as a user: start kestrix on the X display, choose Run CPU Test and New Test
# from the menus with the keyboard, wait for the run, save the result file through the
# save dialog, exit, and check the file and the run kept in the results database. Needs a display (xvfb-run) and xdotool.
# Usage: gui_cpu_run.sh KESTRIX_BINARY
set -euo pipefail
kestrix="$1"
[[ -n "${DISPLAY:-}" ]] || { echo "no display"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 77; }

work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
# A stored machine description and short single-threaded preferences.
source "$(dirname "$0")/../support/test_settings.sh"
write_settings "$work/config"

XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" "$kestrix" &
pid=$!

source "$(dirname "$0")/../support/window_keys.sh"

main="$(find_window '^KESTRIX$' 20)" || { echo "the main window did not appear"; exit 1; }

# A second copy hands over to the first and ends at once.
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work" timeout 20 "$kestrix" || { echo "the second copy did not end cleanly"; exit 1; }
kill -0 "$pid" 2>/dev/null || { echo "the first copy ended when the second started"; exit 1; }
[[ "$(xdotool search --onlyvisible --name '^KESTRIX$' 2>/dev/null | wc -l)" == 1 ]] || { echo "two main windows"; exit 1; }
keys "$main" alt+o c        # Options > Run CPU Test
sleep 0.5
keys "$main" alt+f n        # File > New Test
sleep 2

# While the run goes on the menus take no input; once it is over File > Save opens.
saved=""
for ((t = 0; t < 600; t += 5)); do
    kill -0 "$pid" 2>/dev/null || { echo "kestrix ended during the run"; exit 1; }
    keys "$main" Escape alt+f s
    if dialog="$(find_window '^File Save$' 2)"; then saved=yes; break; fi
    sleep 3
done
[[ -n "$saved" ]] || { echo "the run did not end within ten minutes"; exit 1; }
sleep 0.5
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 20 "$work/run.bmf"
xdotool key Return
for ((i = 0; i < 50; i++)); do [[ -s "$work/run.bmf" ]] && break; sleep 0.2; done
[[ -s "$work/run.bmf" ]] || { echo "no result file was written"; exit 1; }

keys "$main" alt+f x        # File > Exit: saved, so no question
for ((i = 0; i < 50; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then echo "kestrix did not exit"; exit 1; fi
wait "$pid" || { echo "kestrix exited with an error"; exit 1; }

file="$work/run.bmf"
fail() { echo "$1"; cat -A "$file" | head -40; exit 1; }
# Every line ends with CR LF, and only there.
[[ "$(tr -cd '\r' < "$file" | wc -c)" == "$(tr -cd '\n' < "$file" | wc -c)" ]] || fail "line ends are not CR LF"
grep -q $'\r$' "$file" || fail "no CR LF line ends"
text="$(tr -d '\r' < "$file")"
grep -qx 'Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)' <<<"$text" || fail "no banner"
grep -qx 'Computer Manufacturer: Test Maker; Model: Model 1' <<<"$text" || fail "no machine line"
grep -qx 'Single Threaded Short Test On:' <<<"$text" || fail "no mode line"
for n in 1 2 3 4 5 6 7 8 9 10; do
    grep -q "^test $n\.) .*;  Score:  [0-9]*\$" <<<"$text" || fail "no line for test $n"
done
grep -q '^OVERALL SCORE: [0-9]* KXMMarks  RidavovIdar:  [0-9]*  VERArar:  [0-9]*$' <<<"$text" || fail "no overall line"
grep -q '^This CPU is -\?[0-9.]*% \(faster\|slower\) than a Micron P90 PowerStation\.$' <<<"$text" || fail "no comparison line"
# The completed run is kept once in the default results database, with its report.
cli="$(dirname "$kestrix")/kestrix-cli"
db="$work/data/kestrix/results.sqlite"
[[ -s "$db" ]] || fail "the run was not kept in the results database"
history="$("$cli" --history --database "$db")" || fail "kestrix-cli --history failed"
[[ "$(tail -n +2 <<<"$history" | wc -l)" == 1 ]] || { echo "$history"; fail "not one stored run"; }
"$cli" --show 1 --database "$db" > "$work/shown.txt" || fail "kestrix-cli --show failed"
grep -q '^OVERALL SCORE: [0-9]* KXMMarks' "$work/shown.txt" || { cat "$work/shown.txt"; fail "the stored report has no overall line"; }
echo "ok: $(wc -l < "$file") lines saved, the run kept in the results database"
