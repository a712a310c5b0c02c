#!/usr/bin/env bash
# lintian on the package scripts/package made: no error, no warning, and none of the
# informational tags that say a program lacks Debian's hardening or carries sections it
# never reads. Tags with a reason not to apply are overridden in packaging/lintian-overrides.
# Usage: lintian.sh PACKAGE_BUILD_DIR
set -euo pipefail
dir="$1"
source "$(dirname "$0")/common.sh"
debs=("$dir"/kestrix_*.deb)
[[ -f "${debs[0]}" && ${#debs[@]} -eq 1 ]] || fail "no single kestrix_*.deb in $dir: $(ls "$dir")"

# The informational tags that count as faults.
info_faults='hardening-[a-z-]+|binary-has-unneeded-section'
status=0
report="$(lintian --display-info --fail-on none --tag-display-limit 0 "${debs[0]}" 2>&1)" || status=$?
[[ $status -eq 0 ]] || fail "lintian could not check ${debs[0]} (status $status): $report"
faults="$(grep -E "^[EW]: |^I: kestrix: ($info_faults) " <<<"$report" || true)"
[[ -z "$faults" ]] || fail "lintian finds:
$faults"
remarks="$(grep -E '^[A-Z]: ' <<<"$report" || true)"
echo "ok: lintian finds no fault in $(basename "${debs[0]}")${remarks:+; its other remarks:
$remarks}"
