# Shared by the installed-tree tests: failing with a reason, a copy of the installed
# prefix outside the build tree, running a program with the build tree out of reach,
# and a settings file for the programs.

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

# Writes the settings file under $1 (the XDG_CONFIG_HOME to use): a machine description,
# short single-threaded preferences and, when given, the SMTP server $2 and sender $3.
write_settings() {
    mkdir -p "$1/Shareware"
    cat > "$1/Shareware/Kestrix.ini" <<INI
[General]
SMTP%20server=${2:-}
Sender=${3:-}
Signiature%20File=
YesNoValue=0
LongTestValue=0

[Configuration]
Manufacturer=Test Maker
Make=Model 1
Video%20Adapter=
Processor%20Speed=1000
Memory%20Size=64
Physical%20Disk1=
Physical%20Disk2=
Video%20Ram%20Type=0
Disk1%20Type=0
Disk2%20Type=0
Video%20Ram=
OS%20Info=Linux
CPU%20Cache%20Size=512
INI
}
