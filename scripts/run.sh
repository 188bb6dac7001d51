#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs what building and running need, builds the program and its video engine
# (no tests, no benchmarks), and starts Flickbin from its program folder build/bin.
# Arguments go to Flickbin, e.g. a video file to play. FLICKBIN_BUILD_DIR picks another
# build folder (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FLICKBIN_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" --sections build,run
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel --target flickbin flickbin-mpv
exec "$build/bin/flickbin" "$@"
