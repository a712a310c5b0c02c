#!/usr/bin/env bash
# The installed desktop entry against the installed program, started as the entry
# starts it (its Exec word, found in the copy's bin/): the X11 class of the main window
# is the entry's StartupWMClass, and the window carries the program's 64-pixel icon.
# Needs a display (ctest gives it one of its own through tests/e2e/under_openbox.sh)
# and xdotool and xprop.
# Usage: window_class.sh PREFIX BUILD_DIR DESKTOP_ID
set -euo pipefail
prefix="$1" build="$2" id="$3"
source "$(dirname "$0")/common.sh"
[[ -n "${DISPLAY:-}" ]] || { echo "no display for the window"; exit 77; }
command -v xdotool >/dev/null && command -v xprop >/dev/null || { echo "xdotool or xprop is missing"; exit 77; }

prepare_work "$prefix"
entry="$moved/share/applications/$id.desktop"
[[ -f "$entry" ]] || fail "no desktop entry $id.desktop"
key() { sed -n "s/^$1=//p" "$entry"; }
wm_class="$(key StartupWMClass)"
exec_word="$(key Exec)"
[[ -n "$wm_class" ]] || fail "the desktop entry has no StartupWMClass"
[[ "$exec_word" == kestrix ]] || fail "the desktop entry starts \"$exec_word\", not kestrix"

write_settings "$work/config"
hide_build_tree "$build"
cd "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    "${hidden[@]}" env -u QT_QPA_PLATFORM PATH="$moved/bin:$PATH" "$exec_word" >"$work/log" 2>&1 &
pid=$!
child=$pid

window=""
for ((i = 0; i < 100; i++)); do
    kill -0 "$pid" 2>/dev/null || fail "kestrix ended at start: $(cat "$work/log")"
    window="$(xdotool search --pid "$pid" --onlyvisible --name '^KESTRIX$' 2>/dev/null | head -1 || true)"
    [[ -n "$window" ]] && break
    sleep 0.2
done
[[ -n "$window" ]] || fail "the main window of the installed kestrix did not appear: $(cat "$work/log")"
[[ "$(readlink "/proc/$pid/exe")" == "$moved/libexec/kestrix/kestrix" ]] ||
    fail "the program started is $(readlink "/proc/$pid/exe"), not the copy's libexec/kestrix/kestrix"

# WM_CLASS(STRING) = "instance", "class"
property="$(xprop -id "$window" WM_CLASS)"
class="$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$property")"
[[ -n "$class" ]] || fail "no window class in: $property"
[[ "$class" == "$wm_class" ]] || fail "the main window's class is \"$class\", the entry's StartupWMClass \"$wm_class\""
# The icon rendered from the same drawing as the installed ones, built into the program.
# Read whole: under pipefail, head closing the pipe early would fail xprop with SIGPIPE.
icons="$(xprop -id "$window" _NET_WM_ICON | grep -F 'Icon (' || true)"
grep -qF 'Icon (64 x 64)' <<<"$icons" || fail "the main window has no 64x64 icon, only: $icons"
echo "ok: the main window's class $class is the entry's StartupWMClass"
