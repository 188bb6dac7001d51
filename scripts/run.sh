#!/usr/bin/env bash
# Installs what is missing, builds, and starts Flickbin from its program folder build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/bin/flickbin"
