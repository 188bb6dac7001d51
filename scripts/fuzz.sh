#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Flickbin maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds one fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ and runs it for the given number of
# seconds, starting from the committed seed corpus.
#
#   scripts/fuzz.sh settings 600
#   scripts/fuzz.sh resumepoints 600
#   scripts/fuzz.sh movielist 600 -jobs=2     (further arguments go to libFuzzer)
#
# New inputs are kept in build-fuzz/corpus/<target>; an input that breaks a
# property or crashes lands in build-fuzz/artifacts/<target>/ and ends the run with
# a non-zero status. Replay one with: build-fuzz/bin/fuzz_<target> <file>
# Inputs that reach code the seeds do not are added to the seeds with:
#   build-fuzz/bin/fuzz_<target> -merge=1 -use_counters=0 \
#     tests/fuzz/corpus/<target> build-fuzz/corpus/<target>
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 <target> <seconds> [libFuzzer arguments]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seeds="$root/tests/fuzz/corpus/$target"
if [ ! -d "$seeds" ]; then
  echo "no fuzz target '$target' (known: $(ls "$root/tests/fuzz/corpus" | tr '\n' ' '))" >&2
  exit 2
fi
# clang and its libFuzzer runtime are needed here only, so the main package list
# leaves them out.
"$root/scripts/install-deps.sh" clang-14 libclang-rt-14-dev
# Runs of several targets at once share the build folder: one builds at a time.
mkdir -p "$build"
exec 9>"$build/.build-lock"
flock 9
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFLICKBIN_FUZZ=ON -DFLICKBIN_SANITIZE=ON -DFLICKBIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target "fuzz_$target"
exec 9>&-

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target/"
mkdir -p "$corpus" "$artifacts"
dict=()
if [ -f "$root/tests/fuzz/$target.dict" ]; then
  dict=("-dict=$root/tests/fuzz/$target.dict")
fi
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts" "${dict[@]}" "$@" "$corpus" "$seeds"
