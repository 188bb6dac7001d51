#!/usr/bin/env bash
# Builds the program and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, then runs every test there. Any
# memory fault, leak or undefined behaviour in our code fails the test that ran it.
# Extra arguments go to ctest (e.g. -R faults).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-asan"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFLICKBIN_SANITIZE=ON -DFLICKBIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel

# Leaks inside system libraries that we cannot mend. Each entry names a library,
# never a function of ours, so a leak in our code is still reported.
suppressions="$build/lsan.supp"
cat >"$suppressions" <<'EOF'
# libdbus leaves one buffer of its bus connection at exit (the program on
# an X display connects for accessibility). Seen in the tests that start it.
leak:libdbus-1.so
# SDL2, which FFmpeg's device library loads with libmpv, leaves a few small blocks
# at exit. Seen in the tests that open videos.
leak:libSDL2-2.0.so
EOF

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
