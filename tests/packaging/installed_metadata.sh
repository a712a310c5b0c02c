#!/usr/bin/env bash
# The installed desktop entry, AppStream metadata, icons and man pages, each checked by
# the tool that reads it: desktop-file-validate, appstreamcli (the metadata alone and
# with the tree it describes), the icons' sizes, and man rendering each page with no
# warning. The kestrix-cli page defines every option that the installed kestrix-cli's
# --help names, and carries the program's version. The metadata's project licence is the
# one LICENSE names on its first line ("MIT License").
# Usage: installed_metadata.sh PREFIX DESKTOP_ID LICENSE
set -euo pipefail
prefix="$1" id="$2" license="$3"
source "$(dirname "$0")/common.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

entry="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate failed: $report"
[[ -z "$report" ]] || fail "desktop-file-validate has remarks: $report"
# --strict fails on every warning; pedantic hints are shown and allowed.
appstreamcli validate --no-net --strict --pedantic "$metainfo" >"$work/as" 2>&1 ||
    fail "appstreamcli validate failed: $(cat "$work/as")"
# The tree: the launchable desktop entry the metadata names must be installed with it.
appstreamcli validate-tree --no-net --strict "$prefix" >"$work/as" 2>&1 ||
    fail "appstreamcli validate-tree failed: $(cat "$work/as")"

licence="$(sed -n '1s/ License$//p' "$license")"
[[ -n "$licence" ]] || fail "$license does not start with the licence's name: $(head -1 "$license")"
grep -qx "  <project_license>$licence</project_license>" "$metainfo" ||
    fail "the metadata's project licence is not $licence: $(grep project_license "$metainfo" || echo none)"

# The entry's icon at every size of the theme, each PNG as large as its directory says.
icon="$(sed -n 's/^Icon=//p' "$entry")"
[[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "no scalable icon $icon.svg"
pngs=("$prefix"/share/icons/hicolor/*x*/apps/"$icon".png)
[[ -f "${pngs[0]}" ]] || fail "no PNG icon $icon.png"
for png in "${pngs[@]}"; do
    size="$(basename "$(dirname "$(dirname "$png")")")"
    [[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "$png is no PNG file"
    # The IHDR chunk: width and height, big-endian, at bytes 16 to 23.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
        awk '{ print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4), ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8) }')
    [[ "${width}x${height}" == "$size" ]] || fail "$png is ${width}x${height}, not $size"
done

for page in "$prefix"/share/man/man1/*.1.gz; do
    MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/warnings" || fail "man failed on $page"
    [[ ! -s "$work/warnings" ]] || fail "man warns on $page: $(cat "$work/warnings")"
    grep -q '^NAME$' "$work/page" || fail "$page has no NAME section"
done

# The options the kestrix-cli page defines: the words starting with a dash on the lines
# of its OPTIONS section that begin with one (the heads of the option entries).
page="$prefix/share/man/man1/kestrix-cli.1.gz"
LC_ALL=C MANWIDTH=80 man -l "$page" >"$work/cli-page" 2>/dev/null
for section in SYNOPSIS OPTIONS 'EXIT STATUS' FILES ENVIRONMENT EXAMPLE; do
    grep -qx "$section" "$work/cli-page" || fail "the kestrix-cli page has no $section section"
done
defined="$(awk '/^[A-Z]/ { in_options = ($0 == "OPTIONS") } in_options && /^ +-/' "$work/cli-page" |
    grep -oE -- '--?[a-z][a-z-]*' | sort -u)"
help="$("$prefix/bin/kestrix-cli" --help)" || fail "kestrix-cli --help failed"
options="$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)"
[[ -n "$options" ]] || fail "kestrix-cli --help names no option"
missing="$(comm -23 <(echo "$options") <(echo "$defined"))"
[[ -z "$missing" ]] || fail "the kestrix-cli man page does not define these options of --help: $missing"

version="$("$prefix/bin/kestrix-cli" --version)"
version_text="$(sed -n 's/^kestrix-cli \(.*\) (Kestrix System-Level Benchmark)$/\1/p' <<<"$version")"
[[ -n "$version_text" ]] || fail "no version in: $version"
tail -1 "$work/cli-page" | grep -qF "Kestrix $version_text " || fail "the page is not of version $version_text: $(tail -1 "$work/cli-page")"
echo "ok: entry, metadata, $(echo "${pngs[@]}" | wc -w) PNG icons and the man pages; the page defines $(wc -l <<<"$options") options"
