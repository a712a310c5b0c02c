#!/usr/bin/env bash
# kestrix where no display can be used: it says that it needs one and that kestrix-cli
# runs without one, and exits 1 (not the toolkit's abort); --help and --version print
# and exit 0 without a display.
# Usage: gui_without_display.sh KESTRIX_BINARY
set -uo pipefail
kestrix="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $1"; failed=1; }

# No display at all, and a display that cannot be reached.
run() {  # name, then the environment changes
    local name="$1"
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work" "$@" "$kestrix" \
        >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == 1 ]] || fail "$name: status $status, not 1"
    [[ ! -s "$work/out" ]] || fail "$name: printed on standard output"
    grep -q 'Reinstalling' "$work/err" && fail "$name: the toolkit's reinstall message"
}
run "no display"
[[ "$(cat "$work/err")" == 'kestrix: kestrix needs a display, and there is none (neither DISPLAY nor WAYLAND_DISPLAY is set); kestrix-cli runs the processor and drive tests without one' ]] ||
    fail "no display: $(cat "$work/err")"
run "unreachable display" DISPLAY=:987
[[ "$(tail -1 "$work/err")" == 'kestrix: kestrix needs a display, and the display ":987" cannot be used; kestrix-cli runs the processor and drive tests without one' ]] ||
    fail "unreachable display: $(cat "$work/err")"

for option in --help -h --version -V; do
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$kestrix" "$option" >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == 0 ]] || fail "$option: status $status: $(cat "$work/err")"
    [[ ! -s "$work/err" ]] || fail "$option: wrote on standard error: $(cat "$work/err")"
    case "$option" in
    --help | -h) grep -q '^Usage: kestrix ' "$work/out" || fail "$option: no usage line: $(cat "$work/out")" ;;
    *) [[ "$(cat "$work/out")" =~ ^kestrix\ [0-9].*\(Kestrix\ System-Level\ Benchmark\)$ ]] ||
        fail "$option: $(cat "$work/out")" ;;
    esac
done
[[ $failed == 0 ]] && echo "ok: without a display kestrix says so and exits 1; --help and --version print"
exit $failed
