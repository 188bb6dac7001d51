#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# clang-tidy with the project's .clang-tidy over every source in src/ (the engine and
# print modules too), on all cores. Prints every finding and fails on any.
# Extra arguments are regular expressions: only the sources matching one are checked
# (e.g. playbar).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
# What configuring the build needs, and clang-tidy itself.
"$root/scripts/install-deps.sh" --sections build clang-tidy
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFLICKBIN_BUILD_BENCH=ON >/dev/null
fi
# The sources include what the build generates: moc output and the Wayland protocol header.
mapfile -t generated < <(ninja -C "$build" -t targets all |
  awk -F': ' '$1 ~ /^src\/(.*\/)?[^\/]+_autogen$/ || $1 ~ /^src\/.*\/wayland\// { print $1 }')
cmake --build "$build" --target "${generated[@]}" >/dev/null

cd "$root"
mapfile -t sources < <(find src -name '*.cpp' | sort)
if [ "$#" -gt 0 ]; then
  patterns=()
  for pattern in "$@"; do patterns+=(-e "$pattern"); done
  mapfile -t sources < <(printf '%s\n' "${sources[@]}" | grep -E "${patterns[@]}" || true)
fi
if [ "${#sources[@]}" -eq 0 ]; then
  echo "tidy: no source matches" >&2
  exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# One log per source, so that findings of sources checked at once do not interleave.
# shellcheck disable=SC2016 # the inner shell expands them
printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -I{} sh -c '
  log="$2/$(printf %s "$1" | tr / _).log"
  clang-tidy -p "$3" --quiet --warnings-as-errors="*" "$1" >"$log" 2>&1 || echo "$1" >>"$2/failed"
' sh {} "$logs" "$build" || true

if [ -f "$logs/failed" ]; then
  sort "$logs/failed" | while read -r source; do
    echo "== $source"
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$logs/$(printf %s "$source" | tr / _).log"
  done
  echo "tidy: findings in $(wc -l <"$logs/failed") of ${#sources[@]} sources" >&2
  exit 1
fi
echo "tidy: ${#sources[@]} sources, no finding"
