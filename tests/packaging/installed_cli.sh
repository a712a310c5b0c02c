#!/usr/bin/env bash
# The installed kestrix-cli, started through its bin/ link in a copy of the installed
# prefix while the build tree is out of reach: it runs a short CPU test, and mails the
# report to a real SMTP server (aiosmtpd) through the socket library it loads from its
# own directory.
# Usage: installed_cli.sh PREFIX BUILD_DIR
set -euo pipefail
prefix="$1" build="$2"
source "$(dirname "$0")/common.sh"

prepare_work "$prefix"

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
/usr/bin/python3 -m aiosmtpd -n -l "127.0.0.1:$port" -c aiosmtpd.handlers.Mailbox "$work/maildir" \
    >"$work/smtp.log" 2>&1 &
child=$!  # the SMTP server, stopped at exit
for ((i = 0; i < 100; i++)); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    sleep 0.2
done
python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null ||
    fail "aiosmtpd did not start: $(cat "$work/smtp.log")"
write_settings "$work/config" "127.0.0.1:$port" "bench@example.org"

hide_build_tree "$build"
status=0
(cd "$work/home" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    "${hidden[@]}" "$moved/bin/kestrix-cli" --cpu --tests 7 --short \
        --mail to@example.org --subject "installed run") >"$work/out" 2>"$work/err" || status=$?
[[ $status -eq 0 ]] || fail "kestrix-cli exited with $status: $(cat "$work/err")"
grep -q '^test 7\.) Modulation Iterations per second:  [1-9][0-9]*;  Score:  [1-9][0-9]*$' "$work/out" ||
    fail "no line for test 7 in the report: $(cat "$work/out")"
grep -q '^OVERALL SCORE: [0-9]* KXMMarks' "$work/out" || fail "no overall line: $(cat "$work/out")"

mails=("$work/maildir/new"/*)
[[ -f "${mails[0]}" && ${#mails[@]} -eq 1 ]] || fail "the SMTP server holds no single mail: $(ls -R "$work/maildir" 2>&1)"
grep -q '^Subject: installed run' "${mails[0]}" || fail "the mail has not the subject given"
grep -q '^test 7\.) Modulation Iterations per second' "${mails[0]}" || fail "the mail holds no report"
echo "ok: the installed kestrix-cli ran and mailed its report"
