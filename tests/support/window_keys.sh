# Finding a window by its caption and typing into it with xdotool, for the tests that
# drive a program through its windows. Sourced.

# The first visible window whose name matches $1, waiting up to $2 seconds; status 1
# when none shows.
find_window() {  # name, seconds
    local w=""
    for ((i = 0; i < $2 * 5; i++)); do
        w="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)"
        [[ -n "$w" ]] && { echo "$w"; return 0; }
        sleep 0.2
    done
    return 1
}

# Focuses the window $1 and types the keys after it.
keys() {  # window, keys...
    local w="$1"
    shift
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key --clearmodifiers "$@"
}
