#!/usr/bin/env bash
# The installed kestrix-cli's video test, started through its bin/ link in a copy of the
# installed prefix while the build tree is out of reach: the video program it starts is
# the copy's own libexec/kestrix/kxscope (as /proc/PID/exe of its child tells), and the
# run reports the VideoMarks. Needs a display (scripts/test runs ctest under xvfb-run).
# Usage: installed_video.sh PREFIX BUILD_DIR
set -euo pipefail
prefix="$1" build="$2"
source "$(dirname "$0")/common.sh"
[[ -n "${DISPLAY:-}" ]] || { echo "no display for the video program"; exit 77; }

prepare_work "$prefix"
write_settings "$work/config"

# Each step replaces itself with the next, so $cli is kestrix-cli's own process id.
hide_build_tree "$build"
cd "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    "${hidden[@]}" env -u QT_QPA_PLATFORM "$moved/bin/kestrix-cli" --video --short \
    >"$work/out" 2>"$work/err" &
cli=$!
child=$cli
cli_exe="$moved/libexec/kestrix/kestrix-cli"

# The programs kestrix-cli starts, by the executable file of each. Until the exec chain
# reaches kestrix-cli, $cli's children are the namespace set-up's own (its mount).
started=()
while kill -0 "$cli" 2>/dev/null; do
    if [[ "$(readlink "/proc/$cli/exe" 2>/dev/null || true)" != "$cli_exe" ]]; then
        sleep 0.05
        continue
    fi
    for children in /proc/"$cli"/task/*/children; do
        for pid in $(cat "$children" 2>/dev/null); do
            exe="$(readlink "/proc/$pid/exe" 2>/dev/null || true)"
            # Between fork and exec the child is still a copy of kestrix-cli.
            [[ "$exe" == "$cli_exe" ]] && continue
            [[ -n "$exe" && " ${started[*]} " != *" $exe "* ]] && started+=("$exe")
        done
    done
    sleep 0.05
done
status=0
wait "$cli" || status=$?
child=""
[[ $status -eq 0 ]] || fail "kestrix-cli --video exited with $status: $(cat "$work/err")"
grep -q '^Total Video Score:  [1-9][0-9]* VideoMarks$' "$work/out" ||
    fail "no VideoMarks in the report: $(cat "$work/out") $(cat "$work/err")"
[[ ${#started[@]} -ge 1 ]] || fail "no program started by kestrix-cli was seen"
for exe in "${started[@]}"; do
    [[ "$exe" == "$moved/libexec/kestrix/kxscope" ]] ||
        fail "kestrix-cli started $exe, not $moved/libexec/kestrix/kxscope"
done
echo "ok: the installed kestrix-cli ran the video test with ${started[*]}"
