// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The clips the playing benchmarks play: 10 s each, made with ffmpeg on first use into
// a folder of the build (generated media is never committed). A moving test pattern
// under fresh noise in every frame, so that the encoders reach the bitrates of real
// films of that size rather than the few kilobits a still pattern needs.

#include <QString>

#include <vector>

namespace bench {

struct BenchClip
{
    QString name;  // file name in the media folder, e.g. "h264-2160p30.mp4"
    QString title; // as the table names it, e.g. "H.264 2160p30"
    int width = 0;
    int height = 0;
    int rate = 0; // frames a second
    int seconds = 10;
    int frames() const { return rate * seconds; }
};

// Every clip there is, lightest first.
const std::vector<BenchClip>& BenchClips();
// The clip of that file name; the benchmark fails on a name not in the list.
const BenchClip& FindBenchClip(const QString& name);
// The clip's file in folder, made there first when it is missing; the benchmark fails
// when ffmpeg cannot make it.
QString MakeBenchClip(const QString& folder, const BenchClip& clip);

} // namespace bench
