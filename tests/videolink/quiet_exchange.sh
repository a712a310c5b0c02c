#!/usr/bin/env bash
# Without XDG_RUNTIME_DIR, as under a bare X session, su or CI, nothing of Qt's reaches
# the terminal: one real exchange with kxscope (kestrix-videorecord plays the main
# program, which writes nothing of Qt's itself), whose record comes back with nothing on
# standard error; and kestrix-cli --video, which starts a Qt application of its own and
# writes only its own lines.
# Usage: quiet_exchange.sh KESTRIX_VIDEORECORD KESTRIX_CLI; exit status 77 without a display.
set -uo pipefail
[[ -n "${DISPLAY:-}" ]] || { echo "kxscope needs a display"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cache" "$work/tmp" "$work/home"
without_runtime_dir() {
    env -u XDG_RUNTIME_DIR -u KESTRIX_RUNTIME_DIR HOME="$work/home" XDG_CACHE_HOME="$work/cache" \
        XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp" "$@" </dev/null
}
failed=0
status=0
without_runtime_dir "$1" >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 0 ]] || { echo "FAIL: status $status"; failed=1; }
grep -Eq '^([0-9]+\.[0-9]{3} ){6}[0-9]+ [0-9]+$' "$work/out" || { echo "FAIL: no record: $(cat "$work/out")"; failed=1; }
if [[ -s "$work/err" ]]; then
    echo "FAIL: written to standard error:"
    cat "$work/err"
    failed=1
fi

status=0
without_runtime_dir "$2" --video >"$work/cli-out" 2>"$work/cli-err" || status=$?
[[ $status -eq 0 ]] || { echo "FAIL: kestrix-cli --video: status $status"; cat "$work/cli-err"; failed=1; }
grep -q '^Total Video Score: ' "$work/cli-out" || { echo "FAIL: kestrix-cli --video wrote no total"; failed=1; }
# Qt's messages read "QCategory: ..." or "qt.category: ...".
if grep -E '^(Q[A-Za-z]+|qt\.[A-Za-z.]+): ' "$work/cli-err"; then
    echo "FAIL: kestrix-cli --video passed on the toolkit's messages (above)"
    failed=1
fi
exit "$failed"
