#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds and runs every benchmark, each side by side with its baseline in one run
# (alternating runs, medians after a warm-up), and prints one table of ratios.
#   scripts/bench.sh            the full run (about 40 minutes)
#   scripts/bench.sh --quick    each benchmark once on tiny inputs: checks they work, proves nothing
#   scripts/bench.sh --runs N   N measured runs of each side (default 7)
# FLICKBIN_BUILD_DIR picks another build folder (default build/).
# FLICKBIN_BENCH_SCREENS (default 3840x2160,1920x1080) and FLICKBIN_BENCH_PLAY_AFTER (milliseconds,
# default 300,1500,10000) set the screens and the delays before play of bench_playat.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FLICKBIN_BUILD_DIR:-$root/build}
args=("$@")

# The benchmarks are an option of the build, off unless asked for.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFLICKBIN_BUILD_BENCH=ON >/dev/null
else
  cmake -S "$root" -B "$build" -DFLICKBIN_BUILD_BENCH=ON >/dev/null
fi
benchmarks=(bench_startup bench_idle bench_open bench_seek bench_play bench_playat bench_memory bench_book
            bench_firstuse bench_bookfind bench_preview)
targets=$(cmake --build "$build" --target help 2>/dev/null || true)
present=()
for b in "${benchmarks[@]}" bench_chooser; do
  if grep -q -E "(^|[ :])$b(:|$| )" <<<"$targets"; then present+=("$b"); fi
done
if [ ${#present[@]} -eq 0 ]; then
  echo "No benchmark targets in $build (configured with FLICKBIN_BUILD_BENCH=OFF?)" >&2
  exit 1
fi
cmake --build "$build" --parallel --target "${present[@]}" >/dev/null

bin="$build/bin"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

echo "## Flickbin benchmarks"
echo
echo "- Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
     "$(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(uname -sr)," \
     "load average $(cut -d' ' -f1-3 /proc/loadavg) at start"
echo "- Display: Xvfb $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null || echo '?') without a window manager (openbox for full screen), no GPU;" \
     "Qt $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo '?')," \
     "libmpv $(dpkg-query -W -f='${Version}' libmpv2 2>/dev/null || dpkg-query -W -f='${Version}' libmpv-dev 2>/dev/null || echo '?')," \
     "mpv $(dpkg-query -W -f='${Version}' mpv 2>/dev/null || echo 'not installed')"
echo "- Build: $(grep -m1 '^CMAKE_BUILD_TYPE' "$build/CMakeCache.txt" | cut -d= -f2), commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?')"
echo "- Command: scripts/bench.sh ${args[*]:-}"
echo
echo "| Benchmark | Flickbin | Baseline | Ratio | Goal | Met |"
echo "|---|---:|---|---:|---|---|"

failed=0
for b in "${benchmarks[@]}"; do
  [ -x "$bin/$b" ] || continue
  extra=()
  if [ "$b" = bench_playat ]; then
    [ -n "${FLICKBIN_BENCH_SCREENS:-}" ] && extra+=(--screens "$FLICKBIN_BENCH_SCREENS")
    [ -n "${FLICKBIN_BENCH_PLAY_AFTER:-}" ] && extra+=(--play-after "$FLICKBIN_BENCH_PLAY_AFTER")
  fi
  if ! "$bin/$b" "${args[@]}" "${extra[@]}" 2>"$logs/$b.err"; then
    echo "| $b failed: $(tail -n 1 "$logs/$b.err") | | | | | |"
    failed=1
  fi
done

if [ -x "$bin/bench_chooser" ]; then
  echo
  echo "### Chooser (bench/chooser)"
  echo
  if ! "$bin/bench_chooser" "${args[@]}" 2>"$logs/bench_chooser.err"; then
    echo "bench_chooser failed: $(tail -n 1 "$logs/bench_chooser.err")"
    failed=1
  fi
fi
exit $failed
