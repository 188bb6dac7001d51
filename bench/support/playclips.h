// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the playing benchmarks share: the clips as probed, and a window manager on the
// private X server.

#include "support/benchclips.h"
#include "support/benchsupport.h"

#include <QString>

namespace bench {

struct Clip
{
    QString name;
    QString title;
    QString path;
    int width = 0;
    int height = 0;
    int frames = 0; // as the file holds them
    double rate = 0;
};

// The benchmark clip, made in the media folder on first use.
Clip MadeClip(const QString& media, const BenchClip& bench);

// The 2 s 176 x 144 clip committed with the tests, for the quick runs.
Clip SmallClip();

// The video stream's frames (its packets, without decoding) and frame rate; ends the
// program when they cannot be counted.
void Probe(Clip& clip);

// A window manager on the server, for full screen and for a window placed and capped
// as a desktop does it: both players ask for full screen through _NET_WM_STATE, which
// only a window manager honours. Ready once constructed.
class WindowManager
{
public:
    explicit WindowManager(const XServer& server);

private:
    Child child_;
};

} // namespace bench
