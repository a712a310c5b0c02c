#!/usr/bin/env bash
# The Debian package, made by cpack from the tree already built, in a directory of its
# own: named and numbered from the program's version text, its fields set, its library
# dependencies computed by dpkg-shlibdeps beside the ones named by hand, exactly the
# installed files under /usr, a copyright file with the licence of LICENSE, a changelog
# whose latest entry is this version, and a kestrix-cli that runs from the unpacked files
# while the build tree is out of reach.
# Usage: debian_package.sh CPACK BUILD_DIR DEBIAN_VERSION VERSION_TEXT FILE_LIST LICENSE
set -euo pipefail
cpack="$1" build="$2" version="$3" version_text="$4" list="$5" license="$6"
source "$(dirname "$0")/common.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
arch="$(dpkg --print-architecture)"
deb="$work/out/kestrix_${version}_${arch}.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"): $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == kestrix ]] || fail "the package is named $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "the package's version is $(field Version), not $version"
[[ "$(field Architecture)" == "$arch" ]] || fail "the package is for $(field Architecture)"
[[ -n "$(field Section)" ]] || fail "the package has no section"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "the maintainer field is \"$(field Maintainer)\""
description="$(field Description)"
[[ "$(wc -l <<<"$description")" -gt 2 ]] || fail "the description has no long text: $description"
depends="$(field Depends)"
for needed in 'libgl1' 'libglu1-mesa' 'fonts-dejavu-core' 'libqt6sql6-sqlite' 'libc6 (>= ' 'libqt6core6 (>= ' \
    'libqt6widgets6 (>= '; do
    [[ ", $depends" == *", $needed"* ]] || fail "Depends lacks $needed: $depends"
done
# The PostgreSQL driver serves a shared database only: recommended, never required.
recommends="$(field Recommends)"
for wanted in 'libgl1-mesa-dri' 'libqt6sql6-psql'; do
    [[ ", $recommends, " == *", $wanted, "* ]] || fail "Recommends lacks $wanted: $recommends"
    [[ ", $depends, " != *", $wanted, "* ]] || fail "Depends holds $wanted, which is only recommended: $depends"
done

# The files, as dpkg-deb -c lists them: every entry but the directories, by name.
dpkg-deb -c "$deb" >"$work/contents"
got="$(awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sed 's|^\./usr/||' | LC_ALL=C sort)"
want="$(LC_ALL=C sort "$list")"
[[ "$got" == "$want" ]] || fail "the package's files differ from $list:
$(diff <(echo "$want") <(echo "$got") || true)"
for program in kestrix kestrix-cli; do
    grep -qE "^l.* \./usr/bin/$program -> \.\./libexec/kestrix/$program$" "$work/contents" ||
        fail "usr/bin/$program is no relative link to libexec/kestrix/$program"
done

dpkg-deb -x "$deb" "$work/root"
doc="$work/root/usr/share/doc/kestrix"
# The copyright file's licence, its continuation lines unindented and "." lines empty,
# is LICENSE's text after the copyright line; its Copyright field, that line's holder.
copyright="$(sed -n '/^License: /,$p' "$doc/copyright")"
[[ "$(head -1 <<<"$copyright")" == "License: Expat" ]] || fail "the copyright file's licence is $(head -1 <<<"$copyright")"
[[ "$(tail -n +2 <<<"$copyright" | sed 's/^ //; s/^\.$//')" == "$(sed '1,/^Copyright (c) /d' "$license" | sed '/./,$!d')" ]] ||
    fail "the copyright file's licence text is not LICENSE's: $(cat "$doc/copyright")"
holder="$(sed -n 's/^Copyright (c) //p' "$license")"
grep -qx "Copyright: $holder" "$doc/copyright" || fail "the copyright file does not name $holder: $(cat "$doc/copyright")"
gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "the changelog is not gzip-compressed"
changelog_version="$(dpkg-parsechangelog -l "$work/changelog" -S Version)" ||
    fail "the changelog cannot be read: $(cat "$work/changelog")"
[[ "$changelog_version" == "$version" ]] || fail "the changelog's latest entry is $changelog_version, not $version"

mkdir -p "$work/home" "$work/run"
chmod 700 "$work/run"
write_settings "$work/config"
hide_build_tree "$build"
cli="$work/root/usr/bin/kestrix-cli"
[[ "$("${hidden[@]}" "$cli" --version)" == "kestrix-cli $version_text (Kestrix System-Level Benchmark)" ]] ||
    fail "the unpacked kestrix-cli is not of version $version_text"
status=0
(cd "$work/home" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
    "${hidden[@]}" "$cli" --cpu --tests 7 --short) >"$work/report" 2>"$work/err" || status=$?
[[ $status -eq 0 ]] || fail "the unpacked kestrix-cli exited with $status: $(cat "$work/err")"
grep -q '^test 7\.) Modulation Iterations per second:  [1-9][0-9]*;  Score:  [1-9][0-9]*$' "$work/report" ||
    fail "no line for test 7 in the report: $(cat "$work/report")"
echo "ok: $(basename "$deb"), $(wc -l <<<"$got") files, Depends: $depends"
