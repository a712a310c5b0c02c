#!/usr/bin/env bash
# The package as scripts/package makes it, into a folder of its own (the fixture of the
# lintian and clean-install tests): the build makes no program or library that the
# package does not hold, apart from the tools the build itself runs.
# Usage: release_package.sh SOURCE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
source_dir="$1" dir="$2"
source "$(dirname "$0")/common.sh"

mkdir -p "$dir"
log="$dir/package.log"
deb="$("$source_dir/scripts/package" "$dir" </dev/null 2>"$log")" || fail "scripts/package failed: $(tail -30 "$log")"
[[ -f "$deb" ]] || fail "scripts/package printed $deb, which is no file"

# The programs and libraries the build made, against the package's own.
packaged="$(dpkg-deb -c "$deb" | awk '$1 !~ /^[dl]/ { print $6 }' | sed -n 's|^\./usr/libexec/kestrix/||p' | sort)"
[[ -n "$packaged" ]] || fail "the package holds nothing under usr/libexec/kestrix"
built="$(find "$dir" \( -name CMakeFiles -o -name _CPack_Packages \) -prune -o -type f -perm -u+x -print |
    while read -r file; do
        [[ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' \n')" == 7f454c46 ]] && basename "$file"
    done | sort)"
# Run by the build to write kestrix-cli's man page option list from its option table.
build_tools="kestrix_cli_option_list"
extra="$(comm -13 <(echo "$packaged") <(echo "$built") | grep -vxF -e "$build_tools" || true)"
[[ -z "$extra" ]] || fail "the package build made programs the package does not hold: $(echo $extra)"
echo "ok: $deb; built $(echo $built)"
