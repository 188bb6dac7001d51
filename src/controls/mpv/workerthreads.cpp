// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/mpv/workerthreads.h"
#include "controls/mpv/mpvproperties.h"

#include "controls/mpv/mpvlog.h"
#include "controls/mpv/mpvnodes.h"

#include <mpv/client.h>

#include <algorithm>
#include <cmath>

namespace {

// Pixels a second that one decoder thread keeps up with, with room to spare for a
// scene heavier than the average, measured on H.264 at film bitrates.
constexpr double kPixelsPerDecoderThread = 64e6;
// One thread turns a 2160p30 film into RGB in time, and handing slices of each frame
// to more threads costs more than it saves (with 10-bit HEVC at 2160p30, two threads
// fell behind where one kept up): more only where one cannot keep up, one per this many.
// Each frame is converted on the GUI thread as it is shown, so the converter sets how much
// of a frame's time is left: at 2160p60 four threads kept up on average, yet the program
// dropped a frame more than the stand-alone player at the start of play, and 4 to 10 on a
// busy machine; eight drop what it drops, for 6 % more CPU.
constexpr double kPixelsForOneConverterThread = 300e6;
constexpr double kPixelsPerConverterThread = 64e6;
// libavcodec takes at most this many.
constexpr int kMostThreads = 16;
// A paused exact seek decodes every frame from the key frame before its target, up to a
// few seconds of them, as fast as the decoder can. Four threads land a 720p seek sooner
// than the stand-alone player's sixteen (two took 1.1 times as long), for 8 MiB more;
// frames this large (2160p) take as many threads as the machine has (four took three
// times as long at 2160p30), one fewer than libavcodec's largest count, which holds a
// frame less of memory.
constexpr int kFewestDecoderThreads = 4;
constexpr double kLargeFramePixels = 6e6;
constexpr int kMostLargeFrameThreads = 15;

// What a pixel costs to decode, against H.264's. The track list does not tell a
// clip's sample depth, so HEVC's weight covers its 10-bit profile too.
double CodecWeight(const QByteArray& codec)
{
    if (codec == "hevc" || codec == "av1") {
        return 1.5;
    }
    if (codec == "vp9") {
        return 1.25;
    }
    return 1.0;
}

// What is wanted, held between fewest and most.
int Within(double wanted, int fewest, int most)
{
    return wanted >= most ? most : std::max(fewest, static_cast<int>(wanted));
}

} // namespace

WorkerThreads WorkerThreadsFor(const ClipLoad& clip, int cores)
{
    // A rate that is not known, or a still picture's, counts as a film's.
    double rate = clip.framesPerSecond;
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        rate = 30.0;
    }
    rate = std::min(rate, 240.0);
    const double area = static_cast<double>(std::max(clip.width, 0)) * std::max(clip.height, 0);
    const double pixels = area * rate;
    const int most = std::clamp(cores, 1, kMostThreads);

    WorkerThreads threads;
    const int fewestDecoders =
        area >= kLargeFramePixels ? std::clamp(cores, 1, kMostLargeFrameThreads) : kFewestDecoderThreads;
    threads.decoder = Within(std::ceil(pixels * CodecWeight(clip.codec) / kPixelsPerDecoderThread),
                             std::min(fewestDecoders, most), most);
    threads.converter = pixels <= kPixelsForOneConverterThread
                            ? 1
                            : Within(std::ceil(pixels / kPixelsPerConverterThread), 1, most);
    return threads;
}

ClipLoad VideoLoadOf(const mpv_node& trackList)
{
    if (trackList.format != MPV_FORMAT_NODE_ARRAY || trackList.u.list == nullptr) {
        return {};
    }
    for (int i = 0; i < trackList.u.list->num; ++i) {
        const mpv_node& track = trackList.u.list->values[i];
        if (NodeText(Find(track, "type")) != QLatin1String("video") || NodeFlag(Find(track, "albumart")) ||
            NodeFlag(Find(track, "image"))) {
            continue;
        }
        ClipLoad load;
        load.width = PictureLength(NodeNumber(Find(track, mpvname::kTrackWidth), 0.0));
        load.height = PictureLength(NodeNumber(Find(track, mpvname::kTrackHeight), 0.0));
        load.framesPerSecond = NodeNumber(Find(track, "demux-fps"), 0.0);
        load.codec = NodeText(Find(track, "codec")).toUtf8();
        return load;
    }
    return {};
}

void SetWorkerThreads(mpv_handle* mpv, int cores)
{
    mpv_node list{};
    if (mpv_get_property(mpv, mpvname::kTrackList, MPV_FORMAT_NODE, &list) < 0) {
        return;
    }
    const WorkerThreads threads = WorkerThreadsFor(VideoLoadOf(list), cores);
    mpv_free_node_contents(&list);
    const QByteArray decoder = QByteArray::number(threads.decoder);
    const QByteArray converter = QByteArray::number(threads.converter);
    mpv_set_property_string(mpv, mpvname::kDecoderThreads, decoder.constData());
    mpv_set_property_string(mpv, mpvname::kConverterThreads, converter.constData());
    qCDebug(lcVideo, "threads: %d to decode, %d to convert", threads.decoder, threads.converter);
}
