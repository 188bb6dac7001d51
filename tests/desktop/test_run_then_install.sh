#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# The README's portable copy, as a new user makes it: scripts/run.sh alone (here with
# --version, into a build folder of its own), then cmake --install of that build. The
# install must find everything it copies, the desktop entry's icons and metainfo too.
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

FLICKBIN_BUILD_DIR="$work/build" "$root/scripts/run.sh" --version >"$work/version.txt" ||
  fail "scripts/run.sh --version failed"
grep -q "Flickbin" "$work/version.txt" || fail "run.sh --version printed: $(cat "$work/version.txt")"
cmake --install "$work/build" --prefix "$work/portable" >"$work/install.txt" 2>&1 ||
  fail "cmake --install after run.sh alone: $(tail -n 3 "$work/install.txt")"
for f in flickbin libflickbin-mpv.so libflickbin-print.so movie.html \
  share/icons/hicolor/16x16/apps/flickbin.png share/icons/hicolor/256x256/apps/flickbin.png; do
  [ -f "$work/portable/$f" ] || fail "the portable copy lacks $f"
done
ls "$work"/portable/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "the portable copy lacks its metainfo"
ls "$work"/portable/share/applications/*.desktop >/dev/null 2>&1 || fail "the portable copy lacks its desktop entry"
echo "run.sh, then cmake --install: the portable copy is whole"
