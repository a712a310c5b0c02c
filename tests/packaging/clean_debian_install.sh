#!/usr/bin/env bash
# The package scripts/package made, installed into a clean Debian 12 root that
# mmdebstrap makes from the Debian archive (apt and what is essential, no Qt, no
# recommended package) with xvfb and xauth beside it, and run there by in_clean_root.sh:
# a CPU test stored in the results database, the history that lists it, and the video
# test on a virtual display. Downloaded packages are kept in CACHE_DIR for the next run.
# Skips (77) where the archive cannot be reached, or where no root can be made: neither
# root nor a user namespace for mmdebstrap's unshare mode.
# Usage: clean_debian_install.sh PACKAGE_BUILD_DIR CACHE_DIR
set -euo pipefail
dir="$1" cache="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/common.sh"
suite=bookworm
mirror=http://deb.debian.org/debian
skip() {
    echo "SKIP: $*"
    exit 77
}

debs=("$dir"/kestrix_*.deb)
[[ -f "${debs[0]}" && ${#debs[@]} -eq 1 ]] || fail "no single kestrix_*.deb in $dir: $(ls "$dir")"
deb="$(cd "$(dirname "${debs[0]}")" && pwd)/$(basename "${debs[0]}")"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is missing (scripts/bootstrap --test installs it)"
if [[ $(id -u) -eq 0 ]]; then
    mode=root
elif command -v newuidmap >/dev/null && grep -qE "^($(id -un)|$(id -u)):" /etc/subuid 2>/dev/null &&
    unshare --user --map-root-user --mount true 2>/dev/null; then
    mode=unshare
else
    skip "not root, and no user namespace for mmdebstrap's unshare mode (newuidmap, a range in /etc/subuid)"
fi
unreachable="$(python3 - "$mirror/dists/$suite/InRelease" <<'PY'
import sys, urllib.request
try:
    urllib.request.urlopen(sys.argv[1], timeout=20).read(1)
except Exception as error:
    print(error)
PY
)"
[[ -z "$unreachable" ]] || skip "the Debian archive $mirror cannot be reached: $unreachable"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
mkdir -p "$cache"
export KESTRIX_CACHE="$cache" KESTRIX_IN_ROOT="$here/in_clean_root.sh" KESTRIX_RESULTS="$work/results"
status=0
# download/empty is skipped so that the downloaded packages are there to keep.
timeout --kill-after=10 1500 mmdebstrap --mode="$mode" --variant=apt \
    --aptopt='APT::Install-Recommends "false"' --include="$deb" --include=xvfb,xauth \
    --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount --skip=download/empty \
    --setup-hook='mkdir -p "$1/var/cache/apt/archives" && cp -a "$KESTRIX_CACHE/." "$1/var/cache/apt/archives/"' \
    --customize-hook='cp -a "$1/var/cache/apt/archives/." "$KESTRIX_CACHE/" && rm -f "$KESTRIX_CACHE/lock"' \
    --customize-hook='"$KESTRIX_IN_ROOT" "$1" "$KESTRIX_RESULTS"' \
    "$suite" /dev/null "$mirror" </dev/null >"$work/mmdebstrap.log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
    if grep -qE 'Failed to fetch|Temporary failure resolving|Could not resolve|Unable to connect' "$work/mmdebstrap.log"; then
        skip "the Debian archive $mirror could not be read: $(grep -m1 -E 'Failed to fetch|resolv|connect' "$work/mmdebstrap.log")"
    fi
    fail "mmdebstrap exited with $status: $(tail -40 "$work/mmdebstrap.log")"
fi
results="$work/results"
[[ -s "$results/packages" ]] || fail "the root's packages were not listed: $(tail -20 "$work/mmdebstrap.log")"

installed() { grep -q "^$1 ii" "$results/packages"; }
for package in kestrix libqt6sql6-sqlite; do
    installed "$package" || fail "$package is not installed in the clean root"
done
# Recommended packages stay out, so a missing dependency shows.
! installed libqt6sql6-psql || fail "recommended packages were installed (libqt6sql6-psql)"

# Each step's exit status, its report and its messages.
expect_success() {
    [[ "$(cat "$results/$1.status")" == 0 ]] ||
        fail "$2 exited with $(cat "$results/$1.status"): $(cat "$results/$1.err") $(cat "$results/$1.out")"
}
expect_success store "kestrix-cli --cpu --short --single --tests 7 --store"
grep -q '^test 7\.) Modulation Iterations per second:  [1-9][0-9]*;  Score:  [1-9][0-9]*$' "$results/store.out" ||
    fail "no line for test 7 in the report: $(cat "$results/store.out")"
score="$(sed -n 's/^OVERALL SCORE: \([0-9]*\) KXMMarks.*/\1/p' "$results/store.out")"
[[ -n "$score" ]] || fail "no overall score in the report: $(cat "$results/store.out")"
grep -q '^kestrix-cli: stored as run 1 in the results database ' "$results/store.err" ||
    fail "the run was not stored: $(cat "$results/store.err")"

expect_success history "kestrix-cli --history"
grep -qE "^ *1 +[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z +[^ ]+ +short single +[1-9][0-9]* +cpu 1/11 +$score +- +-$" "$results/history.out" ||
    fail "the history does not list the stored run with $score KXMMarks: $(cat "$results/history.out")"

expect_success video "kestrix-cli --video --short under xvfb-run"
grep -q '^Total Video Score:  [1-9][0-9]* VideoMarks$' "$results/video.out" ||
    fail "no VideoMarks in the video report: $(cat "$results/video.out") $(cat "$results/video.err")"
echo "ok: $(basename "$deb") installed into a clean $suite root ($(wc -l <"$results/packages") packages) ran the stored CPU test ($score KXMMarks), the history and the video test"
