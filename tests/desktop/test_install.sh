#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the build both ways, the portable folder and the system-wide layout under a
# staging root, and checks what a desktop and a user meet there: the files in their
# places, the validators' verdict on the desktop entry and the metainfo, the icon sizes,
# and the installed program running from each layout.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

portable="$work/portable folder"
cmake --install "$build" --prefix "$portable" >/dev/null
DESTDIR=$work/root cmake --install "$build" --component system --prefix /usr >/dev/null
system=$work/root/usr

# The portable folder is what it always was: everything the program loads side by side.
for f in flickbin libflickbin-mpv.so libflickbin-print.so movie.html; do
  [ -f "$portable/$f" ] || fail "portable folder lacks $f"
done
[ ! -e "$portable/bin" ] || fail "portable folder has a bin folder"

# Only the system-wide layout is marked as installed.
marker=installed-system-wide
[ ! -e "$portable/$marker" ] || fail "the portable folder is marked as installed"

# System-wide: bin/flickbin leads to the program folder under lib, which is marked as
# installed; the guide lies in the package's own data folder, not among the documents.
[ -L "$system/bin/flickbin" ] || fail "bin/flickbin is not a link"
[ "$(readlink -f "$system/bin/flickbin")" = "$(readlink -f "$system/lib/flickbin/flickbin")" ] ||
  fail "bin/flickbin does not lead to lib/flickbin/flickbin"
[ -f "$system/lib/flickbin/libflickbin-mpv.so" ] || fail "no engine module in lib/flickbin"
[ -f "$system/lib/flickbin/libflickbin-print.so" ] || fail "no print module in lib/flickbin"
[ -f "$system/lib/flickbin/$marker" ] && [ ! -s "$system/lib/flickbin/$marker" ] ||
  fail "lib/flickbin lacks the empty marker $marker"
cmp -s "$build/bin/movie.html" "$system/share/flickbin/movie.html" || fail "no guide in share/flickbin"
[ ! -e "$system/share/doc/flickbin/movie.html" ] || fail "the guide is still in share/doc/flickbin"
[ ! -e "$system/lib/flickbin/movie.html" ] || fail "lib/flickbin holds a guide of its own"

check_desktop_files() { # root-of-share expected-exec
  local share=$1 exec=$2
  local entries=("$share"/applications/*.desktop) infos=("$share"/metainfo/*.metainfo.xml)
  [ ${#entries[@]} -eq 1 ] && [ -f "${entries[0]}" ] || fail "no single desktop entry in $share"
  [ ${#infos[@]} -eq 1 ] && [ -f "${infos[0]}" ] || fail "no single metainfo file in $share"
  desktop-file-validate "${entries[0]}" || fail "desktop-file-validate: ${entries[0]}"
  appstreamcli validate --no-net "${infos[0]}" || fail "appstreamcli: ${infos[0]}"
  # The field codes follow the program's path; a path with a space is quoted.
  local line
  line=$(grep '^Exec=' "${entries[0]}")
  case "$exec" in
    *' '*) [ "$line" = "Exec=\"$exec\" %f" ] || fail "unexpected $line" ;;
    *) [ "$line" = "Exec=$exec %f" ] || fail "unexpected $line" ;;
  esac
  grep -q '^Categories=AudioVideo;Video;Player;$' "${entries[0]}" || fail "categories"
  grep -q '^MimeType=.*video/mp4;.*video/webm;.*audio/mpeg;' "${entries[0]}" || fail "mime types"
  grep -qF "<release version=\"$version\" " "${infos[0]}" || fail "the metainfo's release is not $version"
  local id
  id=$(basename "${entries[0]}" .desktop)
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "${infos[0]}" ||
    fail "metainfo does not launch $id.desktop"
  for size in 16 22 24 32 48 64 128 256; do
    local png=$share/icons/hicolor/${size}x${size}/apps/flickbin.png
    [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
  done
  # The icon is drawn, not blank: some pixels are opaque and not all of one colour.
  [ "$(identify -format '%k' "$share/icons/hicolor/48x48/apps/flickbin.png")" -gt 4 ] ||
    fail "the 48x48 icon is nearly empty"
}
# The manual page names the version in its title and in the thumbnails' fail folder.
man=$(gzip -dc "$system/share/man/man1/flickbin.1.gz")
grep -qF "\"Flickbin $version\" \"User Commands\"" <<<"$man" || fail "the manual page's title: $(head -1 <<<"$man")"
grep -qF "fail/flickbin\\-$version/" <<<"$man" || fail "the manual page's fail folder is not the version's"

check_desktop_files "$portable/share" "$portable/flickbin"
check_desktop_files "$system/share" /usr/bin/flickbin

# Each installed program runs from where it lies and finds its engine module: the
# version text names libmpv's version only when the module loaded.
for program in "$portable/flickbin" "$system/bin/flickbin"; do
  out=$(env -u DISPLAY -u QT_QPA_PLATFORM "$program" --version) || fail "$program --version failed"
  [ "$(echo "$out" | head -1)" = "Flickbin $version" ] || fail "$program --version: $out"
  echo "$out" | grep -q '^libmpv [0-9]' || fail "$program did not find its engine: $out"
done

# The installed copy, run as root (as the suite runs) where it could write its own
# folder, keeps each user's files in the user's own folders, made private; the
# program folder stays as installed.
home=$work/home
runtime=$work/runtime
mkdir -p "$home" && mkdir -m 0700 "$runtime"
before=$(ls -A "$system/lib/flickbin")
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen \
  "$system/bin/flickbin" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 300); do
  [ -s "$home/.config/flickbin/flickbin.fil" ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -TERM $pid 2>/dev/null || true
wait $pid || true
[ -s "$home/.config/flickbin/flickbin.fil" ] ||
  { cat "$work/run.log"; fail "the installed copy made no settings file in ~/.config/flickbin"; }
for folder in .config .config/flickbin .local .local/share .local/share/flickbin; do
  [ "$(stat -c %a "$home/$folder")" = 700 ] || fail "~/$folder is not private: $(stat -c %a "$home/$folder")"
done
[ "$(ls -A "$system/lib/flickbin")" = "$before" ] ||
  fail "the installed copy wrote into lib/flickbin: $(ls -A "$system/lib/flickbin")"

echo "installed layouts check out"
