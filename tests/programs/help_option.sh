#!/usr/bin/env bash
# Each program given answers --help with its usage on standard output and status 0,
# with no display, starting no other process: strace follows it and counts the
# programs it runs (execve) and the processes it makes (fork, vfork, or a clone that
# is not a thread's).
# Usage: help_option.sh PROGRAM...; exit status 77 when strace is missing.
set -uo pipefail
command -v strace >/dev/null || { echo "strace is missing"; exit 77; }
work="$(mktemp -d)"
# LeakSanitizer cannot work under ptrace; a sanitizer build's programs are traced without it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL $name: $*"
    this_failed=1
    failed=1
}
for program in "$@"; do
    name="$(basename "$program")"
    status=0 this_failed=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY -u QT_QPA_PLATFORM \
        strace -f -qq -o "$work/trace" -e trace=execve,fork,vfork,clone,clone3 -e signal=none \
        "$program" --help >"$work/out" 2>"$work/err" </dev/null || status=$?
    [[ $status -eq 0 ]] || fail "status $status"
    head -1 "$work/out" | grep -q "^Usage: $name\b" || fail "no \"Usage: $name\" line first on standard output"
    [[ -s "$work/err" ]] && fail "wrote to standard error: $(head -3 "$work/err")"
    runs="$(grep -c 'execve(' "$work/trace")"
    [[ $runs -eq 1 ]] || fail "ran $((runs - 1)) other program(s): $(grep 'execve(' "$work/trace" | tail -n +2 | head -3)"
    made="$(grep -E '(^|[0-9] )(v?fork|clone3?)\(' "$work/trace" | grep -vc CLONE_THREAD)"
    [[ $made -eq 0 ]] || fail "made $made process(es)"
    [[ $this_failed -eq 0 ]] && echo "ok   $name"
done
exit "$failed"
