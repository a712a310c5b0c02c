# Shared by the installed-tree tests: failing with a reason, a copy of the installed
# prefix outside the build tree in a work directory cleaned up at exit, running a
# program with the build tree out of reach, and (from tests/support/test_settings.sh) a
# settings file for the programs.

source "$(dirname "${BASH_SOURCE[0]}")/../support/test_settings.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Copies the installed prefix $1 to a fresh directory under $2 (links stay links) and
# prints the copy's path.
copy_prefix() {
    local copy="$2/moved-prefix"
    cp -a "$1" "$copy" || fail "could not copy the prefix $1"
    echo "$copy"
}

# Makes the work directory `work`, removed at exit after the process `child` (when the
# caller has set it) is stopped, with `moved`, a copy of the installed prefix $1, and the
# programs' home/ and run/ (0700) folders in it.
prepare_work() {
    work="$(mktemp -d)"
    child=""
    trap stop_child_and_clean_up EXIT
    moved="$(copy_prefix "$1" "$work")"
    mkdir -p "$work/home" "$work/run"
    chmod 700 "$work/run"
}

stop_child_and_clean_up() {
    local status=$?
    if [[ -n "$child" ]]; then kill "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; fi
    rm -rf "$work"
    exit "$status"
}

# Sets the array `hidden` to the words that run a command with the build tree $1 hidden
# under an empty filesystem, in a mount namespace of its own, so nothing in the build
# tree can be used; each step replaces itself with the next, so the command keeps the
# process id of the first. Where no namespace can be made (not root), `hidden` is empty:
# the command runs as it is, and the caller's copy of the prefix is what keeps it away
# from the build tree.
hide_build_tree() {
    local build
    build="$(cd "$1" && pwd)" || fail "no build tree $1"
    hidden=()
    if unshare -m --propagation private true 2>/dev/null; then
        hidden=(unshare -m --propagation private bash -c
                'mount -t tmpfs kestrix-hidden "$0" && [[ -z "$(ls -A "$0")" ]] ||
                     { echo "FAIL: could not hide the build tree $0" >&2; exit 1; }
                 exec "$@"' "$build")
    else
        echo "note: no mount namespace here; the build tree stays visible" >&2
    fi
}
