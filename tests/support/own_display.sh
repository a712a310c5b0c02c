# An X server (Xvfb, 1280x1024x24) on a display of its own for one test. Xvfb picks a
# free display number itself and writes it once it takes connections (-displayfd), so
# tests started together never get the same one, as they can with xvfb-run -a. Sourced.

# Starts the server and sets DISPLAY to it; status 77 when Xvfb is missing, 1 when it
# ends before it is ready.
start_own_display() {
    command -v Xvfb >/dev/null || { echo "Xvfb is missing"; return 77; }
    own_display_dir="$(mktemp -d)"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$own_display_dir/number" 2>"$own_display_dir/log" &
    own_display_pid=$!
    local number=""
    # A whole line is there once the server is ready; until then it is alive.
    until read -r number <"$own_display_dir/number" 2>/dev/null; do
        if ! kill -0 "$own_display_pid" 2>/dev/null; then
            echo "Xvfb did not start:"
            cat "$own_display_dir/log"
            return 1
        fi
        sleep 0.05
    done
    export DISPLAY=":$number"
}

# Ends the server started by start_own_display.
stop_own_display() {
    [[ -n "${own_display_pid:-}" ]] || return 0
    kill "$own_display_pid" 2>/dev/null || true
    wait "$own_display_pid" 2>/dev/null || true
    rm -rf "$own_display_dir"
    own_display_pid=""
}
