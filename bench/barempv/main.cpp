// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The bare libmpv player as a program of its own, for what is measured per process:
//   bench_barempv --play FILE    plays the file to its end; prints frames rendered and dropped
//   bench_barempv --first FILE   opens it once, timed from before libmpv is set up

#include "barempv/barempv.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 3 || (std::strcmp(argv[1], "--play") != 0 && std::strcmp(argv[1], "--first") != 0)) {
        std::fprintf(stderr, "usage: %s --play FILE | --first FILE\n", argv[0]);
        return 2;
    }
    const double start =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    bench::BareMpv player;
    if (!player.ok()) {
        std::fprintf(stderr, "libmpv: %s\n", player.error().c_str());
        return 1;
    }
    if (std::strcmp(argv[1], "--play") == 0) {
        const bench::BareMpv::Play play = player.play(argv[2]);
        std::printf("frames %d dropped %lld\n", play.framesRendered,
                    static_cast<long long>(play.framesDropped));
        return play.ok ? 0 : 1;
    }
    const bench::BareMpv::Open open = player.open(argv[2], start);
    std::printf("loaded %.3f restart %.3f painted %.3f\n", open.loadedMs, open.restartMs, open.renderedMs);
    return open.ok ? 0 : 1;
}
