# Shared by the bench scripts: finds (or builds) kestrix-cli and reads a test's rate
# from a report.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="$root/build/bin/kestrix-cli"
if [[ ! -x "$cli" ]]; then
    "$root/scripts/bootstrap"
    KX_TARGETS="kestrix-cli kestrix-probe" "$root/scripts/build" build >&2
fi

# The rate printed on the report line of CPU test index $1 (the sorts share line 1).
# Reads a report on standard input.
report_rate() {
    local index="$1" line_no="$1"
    [[ "$index" == 0 ]] && line_no=1
    awk -v n="$line_no" '
        index($0, "test " n ".) ") == 1 {
            sub(/^[^:]*:  /, ""); sub(/;.*/, ""); print; found = 1; exit
        }
        END { if (!found) exit 1 }'
}

# mean, standard deviation (n - 1) and coefficient of variation of numbers on stdin.
stats() {
    awk '{ x[NR] = $1; s += $1 }
         END {
             if (NR == 0) { print "no samples"; exit 1 }
             m = s / NR
             for (i = 1; i <= NR; i++) v += (x[i] - m) ^ 2
             sd = NR > 1 ? sqrt(v / (NR - 1)) : 0
             printf "%.4f %.4f %.3f\n", m, sd, m != 0 ? 100 * sd / m : 0
         }'
}

# The first N CPUs of this process's affinity set, as a taskset list.
first_cpus() {
    taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
        awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }' |
        head -n "$1" | paste -sd,
}
