#!/usr/bin/env bash
# One real exchange with kxscope (kestrix-videorecord plays the main program, which
# writes nothing of Qt's itself) without XDG_RUNTIME_DIR, as under a bare X session or
# su: the record comes back and nothing reaches the terminal.
# Usage: quiet_exchange.sh KESTRIX_VIDEORECORD; exit status 77 without a display.
set -uo pipefail
[[ -n "${DISPLAY:-}" ]] || { echo "kxscope needs a display"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cache" "$work/tmp"
status=0
env -u XDG_RUNTIME_DIR -u KESTRIX_RUNTIME_DIR XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp" \
    "$1" >"$work/out" 2>"$work/err" </dev/null || status=$?
failed=0
[[ $status -eq 0 ]] || { echo "FAIL: status $status"; failed=1; }
grep -Eq '^([0-9]+\.[0-9]{3} ){6}[0-9]+ [0-9]+$' "$work/out" || { echo "FAIL: no record: $(cat "$work/out")"; failed=1; }
if [[ -s "$work/err" ]]; then
    echo "FAIL: written to standard error:"
    cat "$work/err"
    failed=1
fi
exit "$failed"
