#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Makes the Debian package from the build with CPack, checks its control fields and
# its files, unpacks it into a temporary root and runs the program from there, and has
# lintian judge it: warnings are shown, errors fail.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}
[ "$(basename "$deb")" = "flickbin_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "unexpected package name $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = flickbin ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = video ] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *'<'*'@'*'>' ]] || fail "Maintainer: $(field Maintainer)"
# The dependencies that shlibdeps found in the executable and in the engine module,
# and what is loaded at run time: the X screen saver's library, Qt's Wayland plugin.
depends=$(field Depends)
for lib in libc6 libqt6widgets6 libqt6printsupport6 libqt6dbus6 libmpv2 libxss1 qt6-wayland; do
  [[ $depends =~ (^|, )$lib( |,|$) ]] || fail "Depends lacks $lib: $depends"
done

# Everything lies under /usr, nothing in /usr/local.
stray=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./$' | grep -v '^\./usr/' || true)
stray+=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '^\./usr/local/' || true)
[ -z "$stray" ] || fail "files outside /usr: $stray"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in bin/flickbin lib/flickbin/flickbin lib/flickbin/libflickbin-mpv.so lib/flickbin/libflickbin-print.so \
  lib/flickbin/installed-system-wide \
  share/flickbin/movie.html share/doc/flickbin/copyright share/doc/flickbin/changelog.gz \
  share/man/man1/flickbin.1.gz share/icons/hicolor/48x48/apps/flickbin.png; do
  [ -f "$root/usr/$f" ] || fail "the package lacks usr/$f"
done
# The program needs nothing under share/doc (which may be left out of an install): the
# guide is not there, and lib/flickbin holds only what the package puts in it.
! dpkg-deb -c "$deb" | awk '{print $6}' | grep -q '^\./usr/share/doc/.*movie\.html$' ||
  fail "the guide is under share/doc"
[ "$(dpkg-deb -c "$deb" | awk '{print $6}' | grep '^\./usr/lib/flickbin/.' | sort | tr '\n' ' ')" = \
  "./usr/lib/flickbin/flickbin ./usr/lib/flickbin/installed-system-wide ./usr/lib/flickbin/libflickbin-mpv.so ./usr/lib/flickbin/libflickbin-print.so " ] ||
  fail "unexpected files in lib/flickbin: $(dpkg-deb -c "$deb" | awk '{print $6}' | grep '^\./usr/lib/flickbin/.')"
# The copyright file is in Debian's machine-readable format: the program is GPL-3+ and
# every licence a Files paragraph names is written out in a paragraph of its own.
copyright=$root/usr/share/doc/flickbin/copyright
[ "$(head -1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file is not machine-readable: $(head -1 "$copyright")"
licences() { # the License lines of the paragraphs whose first line matches $1
  awk -v RS= -F'\n' -v first="$1" '$1 ~ first {
    for (i = 1; i <= NF; i++) if ($i ~ /^License: /) { sub(/^License: /, "", $i); print $i } }' "$copyright"
}
[ "$(licences '^Files: \\*$')" = GPL-3+ ] || fail "the program is not GPL-3+: $(licences '^Files: \\*$')"
for licence in $(licences '^Files: ' | sort -u); do
  licences '^License: ' | grep -qxF "$licence" || fail "no paragraph gives the text of $licence"
done
grep -qF '"/usr/share/common-licenses/GPL-3"' "$copyright" || fail "the copyright file does not point at GPL-3"
entries=("$root"/usr/share/applications/*.desktop)
[ "$(grep '^Exec=' "${entries[0]}")" = "Exec=/usr/bin/flickbin %f" ] ||
  fail "the desktop entry names $(grep '^Exec=' "${entries[0]}")"
ls "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null || fail "no metainfo"
# Nothing points the loader at the build folder.
for elf in "$root/usr/lib/flickbin/flickbin" "$root/usr/lib/flickbin/libflickbin-mpv.so" \
  "$root/usr/lib/flickbin/libflickbin-print.so"; do
  ! readelf -d "$elf" | grep -E 'RPATH|RUNPATH' || fail "$elf has a run path"
done

# The unpacked program runs through its link in bin and finds its engine module: the
# version text names libmpv's version only when the module loaded.
out=$(env -u DISPLAY "$root/usr/bin/flickbin" --version) || fail "--version failed: $out"
[ "$(echo "$out" | head -1)" = "Flickbin $version" ] || fail "--version: $out"
echo "$out" | grep -q '^libmpv [0-9]' || fail "the unpacked program did not find its engine: $out"

# lintian ends non-zero on an error tag and when it cannot check at all.
status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
! grep -q '^E: ' "$work/lintian.log" || fail "lintian reports errors"
[ $status -eq 0 ] || fail "lintian ended with status $status"

echo "the package checks out"
