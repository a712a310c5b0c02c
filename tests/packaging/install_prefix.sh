#!/usr/bin/env bash
# Installs the build tree into a fresh prefix, as `cmake --install BUILD --prefix PREFIX`
# does for a user, and checks what is there: exactly the files of the list (programs,
# the socket library, links, desktop entry, icons, metadata, man pages, README; no test
# or bench program), bin/ links that are relative and lead to the programs, and no
# program that names the build tree as a place to load libraries from.
# Usage: install_prefix.sh CMAKE BUILD_DIR PREFIX FILE_LIST
set -euo pipefail
cmake="$1" build="$2" prefix="$3" list="$4"
source "$(dirname "$0")/common.sh"

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"

got="$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)"
want="$(LC_ALL=C sort "$list")"
[[ "$got" == "$want" ]] || fail "the installed files differ from $list:
$(diff <(echo "$want") <(echo "$got") || true)"

for program in kestrix kestrix-cli; do
    link="$prefix/bin/$program"
    [[ -L "$link" ]] || fail "bin/$program is not a symbolic link"
    target="$(readlink "$link")"
    [[ "$target" != /* ]] || fail "bin/$program points to an absolute path, $target"
    [[ "$(readlink -f "$link")" == "$(readlink -f "$prefix/libexec/kestrix/$program")" ]] ||
        fail "bin/$program leads to $target, not to libexec/kestrix/$program"
    [[ -x "$prefix/libexec/kestrix/$program" ]] || fail "libexec/kestrix/$program is not executable"
done
[[ -x "$prefix/libexec/kestrix/kxscope" ]] || fail "libexec/kestrix/kxscope is not executable"
[[ ! -e "$prefix/bin/kxscope" ]] || fail "kxscope is on the PATH directory"

build_real="$(cd "$build" && pwd -P)"
for elf in "$prefix"/libexec/kestrix/*; do
    dynamic="$(readelf -d "$elf")" || fail "$elf is no ELF file"
    if grep -E 'R(UN)?PATH' <<<"$dynamic" | grep -qF -e "$build" -e "$build_real"; then
        fail "$elf loads libraries from the build tree: $(grep -E 'R(UN)?PATH' <<<"$dynamic")"
    fi
done
echo "ok: $(wc -l <<<"$got") files installed into $prefix"
