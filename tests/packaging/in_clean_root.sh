#!/usr/bin/env bash
# Run by mmdebstrap as a customize hook in the clean root that clean_debian_install.sh
# makes: lists the installed packages, then runs kestrix-cli there as a user with a home
# of its own and no standard input, each step bounded in time, and keeps each step's
# output and exit status for the caller to check.
# Usage: in_clean_root.sh ROOT RESULTS_DIR
set -euo pipefail
root="$1" results="$2"
mkdir -p "$results"
chroot "$root" dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' >"$results/packages"

# nobody (65534, from base-passwd), with a home and a runtime folder.
user=65534
mkdir -p "$root/home/bench" "$root/run/user/$user"
chown "$user:$user" "$root/home/bench" "$root/run/user/$user"
chmod 700 "$root/run/user/$user"

step() {
    local name="$1" status=0
    shift
    timeout --kill-after=10 600 chroot "$root" setpriv --reuid="$user" --regid="$user" --clear-groups \
        env -i HOME=/home/bench XDG_RUNTIME_DIR="/run/user/$user" PATH=/usr/bin:/bin LANG=C.UTF-8 \
        sh -c 'cd "$HOME" && exec "$@"' "$name" "$@" </dev/null >"$results/$name.out" 2>"$results/$name.err" ||
        status=$?
    echo "$status" >"$results/$name.status"
}
step store kestrix-cli --cpu --short --single --tests 7 --store
step history kestrix-cli --history
step video xvfb-run -a -s "-screen 0 1280x1024x24" kestrix-cli --video --short
