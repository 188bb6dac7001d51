// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/playclips.h"

#include <QDir>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>

namespace bench {

// Fills in the Clip records that the playing benchmarks work from and brings openbox up on a
// private X server. A new clip has its name, path and size, but its frame count and rate stay 0
// until Probe runs ffprobe on the path, so Probe has to come before either is used. The window
// manager's constructor waits until openbox has announced itself on the root window. A missing
// tool, a count that cannot be had or a screen not taken over in time ends in Fail.
Clip MadeClip(const QString& media, const BenchClip& bench)
{
    Clip clip;
    clip.name = bench.name;
    clip.title = bench.title;
    clip.path = MakeBenchClip(media, bench);
    clip.width = bench.width;
    clip.height = bench.height;
    return clip;
}

Clip SmallClip()
{
    Clip small;
    small.name = QStringLiteral("clip-176x144.mkv");
    small.title = QStringLiteral("the 2 s 176 x 144 clip");
    small.path = QDir(ClipsFolder()).filePath(small.name);
    small.width = 176;
    small.height = 144;
    return small;
}

void Probe(Clip& clip)
{
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty()) {
        Fail(QStringLiteral("ffprobe is needed to count the frames of the clips"));
    }
    Child child;
    child.start(ffprobe,
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_packets,avg_frame_rate"), QStringLiteral("-of"),
                 QStringLiteral("default=noprint_wrappers=1"), clip.path},
                {}, true);
    const Child::Result result = child.wait(60000);
    // The two values are found by their keys, so their order in the output does not matter; 16 and
    // 15 are the lengths of the keys with their equals signs.
    for (const QByteArray& line : child.output().split('\n')) {
        if (line.startsWith("nb_read_packets=")) {
            clip.frames = line.mid(16).toInt();
        } else if (line.startsWith("avg_frame_rate=")) {
            // The rate comes as a fraction: 30000/1001 gives about 29.97, while 0/0 gives 0 and is
            // refused below.
            const QList<QByteArray> parts = line.mid(15).split('/');
            const double denominator = parts.size() == 2 ? parts[1].toDouble() : 1;
            clip.rate = denominator > 0 ? parts[0].toDouble() / denominator : 0;
        }
    }
    // A value missing from the output leaves a fresh clip's 0 in place, so it is caught here even
    // when ffprobe itself ended well.
    if (!result.exited || result.code != 0 || clip.frames <= 1 || clip.rate <= 0) {
        Fail(QStringLiteral("ffprobe could not count the frames of %1").arg(clip.path));
    }
}

WindowManager::WindowManager(const XServer& server)
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        Fail(QStringLiteral("openbox is needed to play in full screen"));
    }
    if (!child_.start(openbox, {QStringLiteral("--sm-disable")}, server.environment())) {
        Fail(QStringLiteral("openbox could not be started"));
    }
    // Ready once it has told the root window it manages the screen.
    xcb_connection_t* connection = xcb_connect(server.display().toLocal8Bit().constData(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const double deadline = NowMs() + 10000;
    bool ready = false;
    while (atom != nullptr && !ready && NowMs() < deadline) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        // The property holds one 32-bit window id, so 4 bytes mean it is set; while it is absent
        // the length is 0 and the loop asks again after 20 ms.
        ready = property != nullptr && xcb_get_property_value_length(property) == 4;
        std::free(property);
        if (!ready) {
            usleep(20000);
        }
    }
    std::free(atom);
    xcb_disconnect(connection);
    if (!ready) {
        Fail(QStringLiteral("openbox did not take over the screen"));
    }
}

} // namespace bench
