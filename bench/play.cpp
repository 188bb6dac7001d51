// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Playing: every clip of the benchmark set (H.264 from 720p30 to 2160p60, HEVC 2160p30
// of 8 and 10 bits, VP9 and AV1 1080p60) played to its end in the player window
// (bench_player), side by side with the stand-alone player on its X11 output
// (mpv --no-config --vo=x11 --ao=null), in alternating rounds, each a process on a
// private X server. Everything is measured from outside:
// - the pictures shown, counted by X DAMAGE on the process's window (support/
//   picturecount.h), and so the frames dropped: the clip's frames less those shown;
// - real time kept: from the first picture to the last, over the clip's length less
//   one frame (1.00 when the clip plays at its own pace; above when it falls behind);
// - CPU time (user + system, rusage) over wall time, and peak RSS (ru_maxrss).
// Windowed, on a screen large enough that the player shows a 3840 x 2160 picture at
// its own size with its tool row and play bar around it (checked on every run: the
// pictures drawn are never smaller than the clip). In full screen, the 1080p60 and
// 2160p clips on a 1920 x 1080 screen with a window manager, against mpv --fs.
//
// The clips are made with ffmpeg into the build folder on first use (generated media
// is never committed).
//
//   bench_play [--quick] [--runs N] [--media DIR]
//
// With BENCH_OTHER_BUILD=DIR (a folder holding another build's bench_player and
// engine module) that build plays too, in the same rounds: an engine option's
// before and after, side by side. BENCH_CLIPS=h264-720p30.mp4,... plays only those
// clips. BENCH_TRACE=1 prints every run's figures, BENCH_TRACE=2 every drawing too.

#include "support/benchclips.h"
#include "support/benchsupport.h"
#include "support/picturecount.h"
#include "support/playclips.h"
#include "support/xwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QSize>
#include <QStandardPaths>
#include <QTextStream>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace bench;

namespace {

// Wider and taller than a 3840 x 2160 picture with the player's tool row, margins and
// play bar around it: the player scales a clip down only when the screen cannot hold it.
constexpr int kLargeScreenWidth = 4096;
constexpr int kLargeScreenHeight = 2400;
constexpr int kFullScreenWidth = 1920;
constexpr int kFullScreenHeight = 1080;
// The play bar's height, at most, on a screen of 96 dots an inch.
constexpr int kPlayBarBand = 32;

struct Side
{
    QString name;
    QString program;
    QStringList arguments;
    std::vector<double> shown;
    std::vector<double> dropped;
    std::vector<double> realTime;
    std::vector<double> cpuPercent;
    std::vector<double> rssMiB;
};

struct Screen
{
    const XServer* server = nullptr;
    XWatcher* watcher = nullptr;
    bool full = false;
};

// The picture's size on the screen: its own windowed, fitted to the screen in full
// screen.
QSize ShownSize(const Clip& clip, bool full)
{
    const QSize own(clip.width, clip.height);
    return full ? own.scaled(QSize(kFullScreenWidth, kFullScreenHeight), Qt::KeepAspectRatio) : own;
}

void RunOnce(Side& side, const Clip& clip, const Screen& screen, bool measured)
{
    screen.watcher->drain();
    Child child;
    if (!child.start(side.program, side.arguments, screen.server->environment())) {
        Fail(QStringLiteral("%1 could not be started").arg(side.program));
    }
    const QSize size = ShownSize(clip, screen.full);
    DrawingRecorder recorder(*screen.watcher, screen.server->display(), child.pid(), size.width(),
                             size.height(), NowMs() + 30000);
    const Child::Result result = child.wait(180000);
    recorder.stop();
    if (!result.exited || result.code != 0) {
        Fail(QStringLiteral("%1 did not play %2 (exit code %3)").arg(side.name, clip.path).arg(result.code));
    }
    if (!recorder.foundWindow()) {
        Fail(QStringLiteral("%1 showed no window").arg(side.name));
    }
    if (qgetenv("BENCH_TRACE") == "2") {
        // Every drawing, from the first: when, where, and what was seen of it.
        const double start = recorder.drawings().empty() ? 0 : recorder.drawings().front().drawing.ms;
        for (const RecordedDrawing& recorded : recorder.drawings()) {
            const XWatcher::Drawing& drawing = recorded.drawing;
            QString seen;
            if (recorded.blank) {
                seen = QStringLiteral(", blank");
            } else if (recorded.content != 0) {
                seen = QStringLiteral(", pixels %1").arg(recorded.content % 100000);
            }
            Say(QStringLiteral("  %1 ms: %2, %3, %4 x %5%6")
                    .arg(drawing.ms - start, 0, 'f', 1)
                    .arg(drawing.x)
                    .arg(drawing.y)
                    .arg(drawing.width)
                    .arg(drawing.height)
                    .arg(seen));
        }
    }
    const PictureCount pictures =
        CountPictures(recorder.drawings(), size.width(), size.height(), 1000.0 / clip.rate);
    // Pictures drawn smaller than this were scaled down: the run would not measure what
    // it claims to. In full screen the play bar lies over the picture's lowest band
    // while it shows, and the server tells only what is seen of a picture put beneath.
    const int covered = screen.full ? kPlayBarBand : 0;
    if (pictures.shown == 0 || pictures.width < size.width() || pictures.height < size.height() - covered) {
        Fail(QStringLiteral("%1 drew %2 pictures of %3 x %4 or more, not of %5 x %6")
                 .arg(side.name)
                 .arg(pictures.shown)
                 .arg(pictures.width)
                 .arg(pictures.height)
                 .arg(size.width())
                 .arg(size.height()));
    }
    const double realTime = (pictures.lastMs - pictures.firstMs) / (1000.0 * (clip.frames - 1) / clip.rate);
    const double cpu = 100.0 * result.cpuSeconds / (result.wallMs / 1000.0);
    if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
        Say(QStringLiteral("%1%2, %3: %4 pictures (%5 drawings), real time %6, CPU %7 %, %8 MiB")
                .arg(clip.title, screen.full ? QStringLiteral(" full screen") : QString(), side.name)
                .arg(pictures.shown)
                .arg(recorder.drawings().size())
                .arg(realTime, 0, 'f', 3)
                .arg(cpu, 0, 'f', 1)
                .arg(result.maxRssMiB, 0, 'f', 0));
    }
    if (!measured) {
        return;
    }
    side.shown.push_back(pictures.shown);
    side.dropped.push_back(std::max(0, clip.frames - pictures.shown));
    side.realTime.push_back(realTime);
    side.cpuPercent.push_back(cpu);
    side.rssMiB.push_back(result.maxRssMiB);
}

QString Count(double value)
{
    return QString::number(static_cast<long long>(value));
}

// Dropped frames: a ratio over mpv's none would mean nothing, so the row shows the
// counts (the median and the range of the runs) and judges by the rule: no more than
// mpv's, in the median and in the run that dropped most (so none at all where mpv
// dropped none in any run).
void PrintDropped(const QString& what, const Side& ours, const Side& peer, const Clip& clip, bool quick)
{
    const auto cell = [&](const Side& side) {
        const auto [fewest, most] = std::minmax_element(side.dropped.begin(), side.dropped.end());
        return QStringLiteral("%1 of %2 (%3 to %4)")
            .arg(Count(Median(side.dropped)), Count(clip.frames), Count(*fewest), Count(*most));
    };
    const double oursMost = *std::max_element(ours.dropped.begin(), ours.dropped.end());
    const double peerMost = *std::max_element(peer.dropped.begin(), peer.dropped.end());
    const bool met = Median(ours.dropped) <= Median(peer.dropped) && oursMost <= peerMost;
    const QString runs = QStringLiteral("median of %1, fewest to most").arg(ours.dropped.size());
    QTextStream out(stdout);
    out << "| " << what << " (" << runs << ") | " << cell(ours) << " | " << peer.name << ": " << cell(peer)
        << " | - | <= mpv's, median and most | "
        << (quick ? QStringLiteral("(quick)")
            : met ? QStringLiteral("yes")
                  : QStringLiteral("**no**"))
        << " |\n";
    out.flush();
}

// At 2160p60 the work is the stand-alone player's own, with the same libraries: as much
// as it, no more. Everywhere else a tenth less.
double CpuGoal(const Clip& clip)
{
    return clip.height >= 2160 && clip.rate >= 50 ? 1.0 : 0.9;
}

void PlayClip(const Clip& clip, const Screen& screen, const QString& mpv, const Options& options)
{
    const QString otherBuild = qEnvironmentVariable("BENCH_OTHER_BUILD");
    QStringList playerArguments;
    QStringList mpvArguments{QStringLiteral("--no-config"), QStringLiteral("--vo=x11"),
                             QStringLiteral("--ao=null"), QStringLiteral("--really-quiet")};
    if (screen.full) {
        playerArguments << QStringLiteral("--fullscreen");
        mpvArguments << QStringLiteral("--fs");
    }
    playerArguments << clip.path;
    mpvArguments << clip.path;
    std::vector<Side> sides(otherBuild.isEmpty() ? 2 : 3);
    sides[0].name = QStringLiteral("player window");
    sides[0].program = BinPath(QStringLiteral("bench_player"));
    sides[0].arguments = playerArguments;
    sides[1].name = screen.full ? QStringLiteral("mpv --fs --vo=x11") : QStringLiteral("mpv --vo=x11");
    sides[1].program = mpv;
    sides[1].arguments = mpvArguments;
    if (!otherBuild.isEmpty()) {
        sides[2].name = QStringLiteral("other build's player window");
        sides[2].program = QDir(otherBuild).filePath(QStringLiteral("bench_player"));
        sides[2].arguments = playerArguments;
    }
    for (int round = 0; round < options.warmups + options.runs; ++round) {
        for (Side& side : sides) {
            RunOnce(side, clip, screen, round >= options.warmups);
        }
    }

    const Side& ours = sides[0];
    const Side& peer = sides[1];
    const QString what = QStringLiteral("Play %1%2")
                             .arg(clip.title, screen.full ? QStringLiteral(" in full screen (1920 x 1080)")
                                                          : QStringLiteral(", windowed at its own size"));
    const QString runs = QStringLiteral("median of %1").arg(options.runs);
    PrintDropped(what + QStringLiteral(": frames dropped"), ours, peer, clip, options.quick);
    PrintRow({what + QStringLiteral(": real time kept, first picture to last over the clip's length"),
              QStringLiteral("x"), Median(ours.realTime), Median(peer.realTime), std::nullopt, peer.name,
              runs},
             options.quick);
    PrintRow({what + QStringLiteral(": CPU, % of one core"), QStringLiteral("%"), Median(ours.cpuPercent),
              Median(peer.cpuPercent), CpuGoal(clip), peer.name, runs},
             options.quick);
    // A 2160p picture is most of the memory of both; below that the player's own
    // buffers are held to less.
    PrintRow({what + QStringLiteral(": peak RSS"), QStringLiteral("MiB"), Median(ours.rssMiB),
              Median(peer.rssMiB), clip.height > 1080 ? 1.0 : 0.8, peer.name, runs},
             options.quick);
    if (sides.size() > 2) {
        const Side& other = sides[2];
        const QString note = runs + QStringLiteral(", ") + otherBuild;
        PrintRow({what + QStringLiteral(": frames dropped by the other build"), QStringLiteral("frames"),
                  Median(other.dropped), Median(ours.dropped), std::nullopt, ours.name, note},
                 options.quick);
        PrintRow({what + QStringLiteral(": CPU of the other build"), QStringLiteral("%"),
                  Median(other.cpuPercent), Median(ours.cpuPercent), std::nullopt, ours.name, note},
                 options.quick);
        PrintRow({what + QStringLiteral(": peak RSS of the other build"), QStringLiteral("MiB"),
                  Median(other.rssMiB), Median(ours.rssMiB), std::nullopt, ours.name, note},
                 options.quick);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    Options options = ParseOptions(argc, argv, "[--media DIR]");
    if (!options.quick && std::none_of(argv + 1, argv + argc, [](const char* argument) {
            return QByteArray(argument) == "--runs";
        })) {
        options.runs = 5;
    }
    const QString media = options.media.isEmpty()
                              ? QDir(BinFolder()).filePath(QStringLiteral("../bench-media"))
                              : options.media;
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        Fail(QStringLiteral("mpv is needed: every figure is taken against it"));
    }

    // A quick run plays the small committed clip, windowed and in full screen.
    std::vector<Clip> clips;
    if (options.quick) {
        clips.push_back(SmallClip());
    } else {
        const QStringList only =
            qEnvironmentVariable("BENCH_CLIPS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const BenchClip& bench : BenchClips()) {
            if (!only.isEmpty() && !only.contains(bench.name)) {
                continue;
            }
            clips.push_back(MadeClip(media, bench));
        }
    }
    for (Clip& clip : clips) {
        Probe(clip);
    }

    {
        const XServer server(kLargeScreenWidth, kLargeScreenHeight);
        XWatcher watcher(server.display());
        if (!watcher.connected()) {
            Fail(QStringLiteral("the X server offers no DAMAGE extension to watch the drawing"));
        }
        for (const Clip& clip : clips) {
            PlayClip(clip, {&server, &watcher, false}, mpv, options);
        }
    }

    const XServer server(kFullScreenWidth, kFullScreenHeight);
    const WindowManager manager(server);
    XWatcher watcher(server.display());
    if (!watcher.connected()) {
        Fail(QStringLiteral("the X server offers no DAMAGE extension to watch the drawing"));
    }
    for (const Clip& clip : clips) {
        // Full screen is measured where it is hardest: a 1080p60 picture as it is, and
        // 2160p pictures scaled down to the screen.
        static const QStringList kFullScreenClips{QStringLiteral("h264-1080p60.mp4"),
                                                  QStringLiteral("h264-2160p30.mp4"),
                                                  QStringLiteral("h264-2160p60.mp4")};
        if (options.quick || kFullScreenClips.contains(clip.name)) {
            PlayClip(clip, {&server, &watcher, true}, mpv, options);
        }
    }
    return 0;
}
