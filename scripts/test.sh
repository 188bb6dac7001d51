#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless: widget
# tests on Qt's offscreen platform, end-to-end journeys each on a private Xvfb, and
# each benchmark once on tiny inputs, so that they keep working.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" -DFLICKBIN_BUILD_BENCH=ON
jobs=$(nproc)
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" "$@"
artifacts="$root/build/test-artifacts"
if [ -d "$artifacts" ]; then
  echo "Screenshots and other test artefacts:"
  find "$artifacts" -type f | sort | sed 's/^/  /'
fi
