// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// How many threads decode a clip and turn its frames into RGB: as few as keep every
// frame on time. Each decoder thread holds frames of its own, and every thread more
// costs CPU in handing work around, so a light clip gets four to decode (enough for its
// seeks) and one to convert; a heavy one gets what its pixels a second need, up to the
// machine's cores, and one with 2160p frames all the cores, for its seeks.
// The count changes neither the pictures nor their order, only when they are ready.

#include <QByteArray>

struct mpv_handle;
struct mpv_node;

struct ClipLoad
{
    int width = 0;
    int height = 0;
    double framesPerSecond = 0.0;
    QByteArray codec; // libmpv's name for it: "h264", "hevc", "vp9", "av1", ...
};

struct WorkerThreads
{
    int decoder = 0;
    int converter = 0;
};

// The threads for a clip on a machine with this many cores.
WorkerThreads WorkerThreadsFor(const ClipLoad& clip, int cores);

// What the first video track in libmpv's track list asks of the decoder; an empty
// load (no size known) for a file without one.
ClipLoad VideoLoadOf(const mpv_node& trackList);

// Chooses the threads for the file libmpv has just opened, from its track list, and sets
// them before its decoders are made.
void SetWorkerThreads(mpv_handle* mpv, int cores);
