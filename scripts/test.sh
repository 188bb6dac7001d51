#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs what is missing, builds, and runs the whole test suite headless: widget
# tests on Qt's offscreen platform, end-to-end journeys each on a private Xvfb, and
# each benchmark once on tiny inputs, so that they keep working. Then lists the cases
# that were skipped, each with its reason.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" -DFLICKBIN_BUILD_BENCH=ON
jobs=$(nproc)
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" "$@"
# What did not run, and why: a case that cannot run here says so in one line.
log="$root/build/Testing/Temporary/LastTest.log"
if grep -q '^SKIP ' "$log" 2>/dev/null; then
  echo "Skipped cases:"
  grep '^SKIP ' "$log" | sed -E 's/^SKIP +: +/  /'
fi
artifacts="$root/build/test-artifacts"
if [ -d "$artifacts" ]; then
  echo "Screenshots and other test artefacts:"
  find "$artifacts" -type f | sort | sed 's/^/  /'
fi
