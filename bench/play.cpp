// Playing: 10 s H.264 clips of 1280 x 720 and 1920 x 1080 played to their end in the
// player window (bench_player), side by side with the stand-alone player on its X11
// output (mpv --no-config --vo=x11 --ao=null), in turn on a private X server. Each is
// a process measured from outside, from exec to exit: CPU time over wall time, peak
// RSS, and for the player window the frames painted. Bare libmpv rendering into a
// buffer, without a window, is shown too.
//
// The clips are made with ffmpeg into the build folder on first use (generated media
// is never committed).
//
//   bench_play [--quick] [--runs N] [--media DIR]
//
// With BENCH_OTHER_BUILD=DIR (a folder holding another build's bench_player and
// engine module) that build plays too, in the same rounds: an engine option's
// before and after, side by side.

#include "support/benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

using namespace bench;

namespace {

constexpr int kSeconds = 10;
constexpr int kRate = 30;

QString MakeClip(const QString& folder, int width, int height)
{
    QDir().mkpath(folder);
    const QString clip = QDir(folder).filePath(QStringLiteral("clip-%1x%2-10s.mp4").arg(width).arg(height));
    if (QFile::exists(clip)) {
        return clip;
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        Fail(QStringLiteral("ffmpeg is needed to make the clips to play"));
    }
    const QString partial = clip + QStringLiteral(".part.mp4");
    Child child;
    child.start(ffmpeg, {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                             .arg(width)
                             .arg(height)
                             .arg(kRate)
                             .arg(kSeconds),
                         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                         QStringLiteral("medium"), QStringLiteral("-crf"), QStringLiteral("23"),
                         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-movflags"),
                         QStringLiteral("+faststart"), partial});
    const Child::Result result = child.wait(300000);
    if (!result.exited || result.code != 0 || !QFile::rename(partial, clip)) {
        Fail(QStringLiteral("ffmpeg could not make %1").arg(clip));
    }
    return clip;
}

struct Side
{
    QString name;
    QString program;
    QStringList arguments;
    std::vector<double> cpuPercent;
    std::vector<double> rssMiB;
    std::vector<double> frames;
};

void RunOnce(Side& side, const QStringList& environment, bool measured)
{
    Child child;
    if (!child.start(side.program, side.arguments, environment, true)) {
        Fail(QStringLiteral("%1 could not be started").arg(side.program));
    }
    const Child::Result result = child.wait(120000);
    if (!result.exited || result.code != 0) {
        Fail(QStringLiteral("%1 did not play the clip (exit code %2)").arg(side.name).arg(result.code));
    }
    if (!measured) {
        return;
    }
    side.cpuPercent.push_back(100.0 * result.cpuSeconds / (result.wallMs / 1000.0));
    side.rssMiB.push_back(result.maxRssMiB);
    const QList<QByteArray> words = child.output().simplified().split(' ');
    side.frames.push_back(words.size() >= 2 && words[0] == "frames" ? words[1].toDouble() : -1);
}

struct Clip
{
    QString what;
    QString path;
    int frames = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = ParseOptions(argc, argv, "[--media DIR]");
    const QString media = options.media.isEmpty()
                              ? QDir(BinFolder()).filePath(QStringLiteral("../bench-media"))
                              : options.media;
    // A quick run plays the small committed clip.
    std::vector<Clip> clips;
    if (options.quick) {
        clips.push_back({QStringLiteral("Play the 2 s 176 x 144 clip"),
                         QDir(ClipsFolder()).filePath(QStringLiteral("clip-176x144.mkv")), 50});
    } else {
        clips.push_back(
            {QStringLiteral("Play the 10 s 1280 x 720 clip"), MakeClip(media, 1280, 720), kSeconds * kRate});
        clips.push_back({QStringLiteral("Play the 10 s 1920 x 1080 clip"), MakeClip(media, 1920, 1080),
                         kSeconds * kRate});
    }
    // Larger than the largest clip with the player's tool row and status line around it,
    // so that the player, like the stand-alone player, shows every clip at its own size
    // rather than scaled down to fit the screen.
    XServer server(2560, 1440);
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        Say(QStringLiteral("mpv is not installed: the stand-alone player is left out"));
    }
    const QString otherBuild = qEnvironmentVariable("BENCH_OTHER_BUILD");

    for (const Clip& clip : clips) {
        std::vector<Side> sides;
        sides.push_back({QStringLiteral("player window"),
                         BinPath(QStringLiteral("bench_player")),
                         {clip.path},
                         {},
                         {},
                         {}});
        if (!mpv.isEmpty()) {
            sides.push_back({QStringLiteral("mpv --vo=x11"),
                             mpv,
                             {QStringLiteral("--no-config"), QStringLiteral("--vo=x11"),
                              QStringLiteral("--ao=null"), QStringLiteral("--really-quiet"), clip.path},
                             {},
                             {},
                             {}});
        }
        sides.push_back({QStringLiteral("bare libmpv"),
                         BinPath(QStringLiteral("bench_barempv")),
                         {QStringLiteral("--play"), clip.path},
                         {},
                         {},
                         {}});
        if (!otherBuild.isEmpty()) {
            sides.push_back({QStringLiteral("other build's player window"),
                             QDir(otherBuild).filePath(QStringLiteral("bench_player")),
                             {clip.path},
                             {},
                             {},
                             {}});
        }

        for (int round = 0; round < options.warmups + options.runs; ++round) {
            for (Side& side : sides) {
                RunOnce(side, server.environment(), round >= options.warmups);
            }
        }

        const Side& ours = sides.front();
        const Side* peer = mpv.isEmpty() ? nullptr : &sides[1];
        const Side& bare = sides[peer != nullptr ? 2 : 1];
        const QString runs = QStringLiteral("median of %1").arg(options.runs);
        if (peer != nullptr) {
            PrintRow({clip.what + QStringLiteral(": CPU, % of one core"), QStringLiteral("%"),
                      Median(ours.cpuPercent), Median(peer->cpuPercent), 0.95, peer->name, runs},
                     options.quick);
            PrintRow({clip.what + QStringLiteral(": peak RSS"), QStringLiteral("MiB"), Median(ours.rssMiB),
                      Median(peer->rssMiB), 1.0, peer->name, runs},
                     options.quick);
        }
        const double fewest = *std::min_element(ours.frames.begin(), ours.frames.end());
        PrintRow({clip.what + QStringLiteral(": frames painted (fewest of the runs)"),
                  QStringLiteral("frames"), fewest, static_cast<double>(clip.frames), 1.0,
                  QStringLiteral("frames in the clip"), QString(), true},
                 options.quick);
        PrintRow(
            {clip.what + QStringLiteral(": CPU of bare libmpv rendering without a window (not Flickbin)"),
             QStringLiteral("%"), Median(bare.cpuPercent), peer != nullptr ? Median(peer->cpuPercent) : 0,
             std::nullopt, peer != nullptr ? peer->name : QStringLiteral("-"), runs},
            options.quick);
        if (!otherBuild.isEmpty()) {
            const Side& other = sides.back();
            const QString note = runs + QStringLiteral(", ") + otherBuild;
            PrintRow({clip.what + QStringLiteral(": CPU of the other build"), QStringLiteral("%"),
                      Median(other.cpuPercent), Median(ours.cpuPercent), std::nullopt, ours.name, note},
                     options.quick);
            PrintRow({clip.what + QStringLiteral(": peak RSS of the other build"), QStringLiteral("MiB"),
                      Median(other.rssMiB), Median(ours.rssMiB), std::nullopt, ours.name, note},
                     options.quick);
            PrintRow({clip.what + QStringLiteral(": frames painted by the other build (fewest)"),
                      QStringLiteral("frames"), *std::min_element(other.frames.begin(), other.frames.end()),
                      static_cast<double>(clip.frames), std::nullopt, QStringLiteral("frames in the clip"),
                      QString(), true},
                     options.quick);
        }
    }
    return 0;
}
