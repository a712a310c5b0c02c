# The start of a test that drives kestrix on the X display through xdotool: the checks,
# a work folder holding the test's settings (removed at the end, a kestrix still running
# killed), the window helpers, and what finds the video program kestrix runs. Sourced
# with $kestrix set; exits with 77 when the display or xdotool is missing.
[[ -n "${DISPLAY:-}" ]] || { echo "no display"; exit 77; }
command -v xdotool >/dev/null || { echo "xdotool is missing"; exit 77; }
scope="$(readlink -f "$(dirname "$kestrix")/kxscope")"
work="$(mktemp -d)"
pid=""
trap '[[ -n "$pid" ]] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/test_settings.sh"
write_settings "$work/config"
source "$(dirname "${BASH_SOURCE[0]}")/window_keys.sh"

# The child of $1 that runs the video program (by /proc/PID/exe), or nothing.
video_child() {
    local stat fields parent child
    for stat in /proc/[0-9]*/stat; do
        fields="$(sed 's/.*) //' "$stat" 2>/dev/null)" || continue
        read -r _ parent _ <<<"$fields"
        [[ "$parent" == "$1" ]] || continue
        child="${stat#/proc/}"
        child="${child%/stat}"
        [[ "$(readlink "/proc/$child/exe" 2>/dev/null)" == "$scope" ]] && { echo "$child"; return 0; }
    done
    return 1
}
# When process $1 started, which tells it from a later process given the same number.
started() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | awk '{print $20}'; }
