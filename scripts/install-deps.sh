#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the Debian packages listed in deps/debian-packages.txt that are missing,
# and any named as arguments (tools that only one script needs, e.g. fuzz.sh's clang,
# .ci/run's reuse).
#   --sections build,run   only the packages of those sections of the list
#                          (build, run, test, benchmarks); all of them without it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
sections=""
if [ "${1:-}" = "--sections" ]; then
  sections=",$2,"
  shift 2
fi
wanted=()
section=""
while IFS= read -r line || [ -n "$line" ]; do
  line=${line%%$'\r'}
  if [[ $line =~ ^#\ *(build|run|test|benchmarks)\ *$ ]]; then
    section=${BASH_REMATCH[1]}
    continue
  fi
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  if [ -z "$sections" ] || [[ $sections == *",$section,"* ]]; then
    wanted+=("$(echo "$line" | tr -d '[:space:]')")
  fi
done <"$here/deps/debian-packages.txt"
wanted+=("$@")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
