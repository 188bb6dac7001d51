#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the program and the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/, then runs every test there. Any
# memory fault, leak or undefined behaviour in our code fails the test that ran it.
# Then builds the tests labelled "threads" (those of the code that works on threads
# of its own) with ThreadSanitizer into build-tsan/ and runs them: a data race or a
# lock order that can deadlock fails the test.
# Extra arguments go to ctest, in both runs (e.g. -R test_book).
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
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFLICKBIN_SANITIZE_THREAD=ON -DFLICKBIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$tsan" --parallel --target flickbin_thread_tests

# Qt, libmpv and FFmpeg are not built with ThreadSanitizer: it cannot see how they
# order their own threads (their atomics and futexes), so the memory those libraries
# touch themselves is not judged (ignore_noninstrumented_modules: the reports of
# FFmpeg's frame threads, Qt's image workers and its test watchdog); every access from
# our code still is, whoever calls it. What is left from those libraries is silenced
# below, each entry naming a function of theirs, never one of ours.
tsan_suppressions="$tsan/tsan.supp"
cat >"$tsan_suppressions" <<'EOF'
# A queued call's slot object is built on the thread that posts it (Qt's template
# QMetaObject::invokeMethod, in its header) and called on the receiver's thread; Qt
# hands it over under its event queue's lock, inside Qt, unseen. Seen now and then as
# a race on the captures of the engine's wake-ups and of the clip look's answer. The
# entry passes over only the building of a queued call; what its slot does is judged.
race:invokeMethod
EOF

# die_after_fork=0: a test that starts a program (QProcess) forks while it has
# threads, and the child, which only goes on to run that program, is let live.
export TSAN_OPTIONS="suppressions=$tsan_suppressions:ignore_noninstrumented_modules=1:die_after_fork=0:halt_on_error=1:second_deadlock_stack=1"
ctest --test-dir "$tsan" --output-on-failure --parallel "$jobs" -L threads "$@"
