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
# fontconfig keeps its configuration and font cache for the life of the process.
leak:libfontconfig.so
# Qt's platform plugins and the xcb libraries below them keep per-display state
# that is not freed at exit.
leak:libxcb.so
leak:libX11.so
leak:libxkbcommon.so
leak:libQt6XcbQpa.so
leak:libqxcb.so
leak:libqoffscreen.so
# The GL stack that the xcb plugin probes (Mesa's llvmpipe) caches its drivers.
leak:libGLX_mesa.so
leak:libEGL_mesa.so
leak:libgallium
leak:libLLVM
leak:libglapi.so
# GLib's type system and its one-time tables, pulled in by Qt's event dispatcher.
leak:libglib-2.0.so
leak:libgobject-2.0.so
# D-Bus, used by Qt for accessibility and the desktop portal, keeps its connection.
leak:libdbus-1.so
# libmpv and the libraries it loads (FFmpeg, audio outputs, codecs) keep global
# tables and threads' state after mpv_terminate_destroy.
leak:libmpv.so
leak:libavcodec.so
leak:libavformat.so
leak:libavutil.so
leak:libavfilter.so
leak:libavdevice.so
leak:libswscale.so
leak:libswresample.so
leak:libpulse.so
leak:libpulsecommon
leak:libasound.so
leak:libpipewire
leak:libjack.so
leak:libass.so
leak:libharfbuzz.so
leak:libfreetype.so
leak:libgnutls.so
leak:libp11-kit.so
leak:libbluray.so
leak:libva.so
leak:libvdpau.so
leak:libdrm.so
leak:libvulkan.so
leak:libplacebo.so
leak:libshaderc
leak:libSPIRV
leak:liblcms2.so
leak:libdvdnav.so
leak:libarchive.so
leak:libzimg.so
EOF

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
