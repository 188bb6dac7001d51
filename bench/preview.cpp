// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The position bar's preview, in the player window built as the program builds it, on a
// private X server, the pointer's moves sent to the position bar as the window system
// hands them over:
//
// - time to picture: the pointer comes to rest over a place of the bar; from that move
//   to the preview's window painting the picture of the key frame there. 20 hovers at
//   places spread over the clip, each in another stretch between key frames, on H.264
//   clips of 1080p and 2160p with a key frame every 2 s (the first hover, which makes
//   the engine of previews and opens the file in it, is shown apart). The baseline is
//   the playing engine's own exact seek to the same places, to the picture drawn.
// - frames dropped: the benchmark set's H.264 1080p60 clip played to its end while the
//   pointer sweeps the bar from end to end and back every 2 s (a move every 16 ms),
//   against the same clip played without a hover, in alternating rounds. Frames
//   dropped are the clip's frames less the pictures painted.
// - memory: the process's resident memory before the first hover, with the engine of
//   previews held, and once it has been let go (its time shortened to a second).
//
// The clips are made with ffmpeg into the build folder on first use.
//
//   bench_preview [--quick] [--runs N] [--media DIR]
//
// With BENCH_TRACE set, each hover's time goes to standard error.

#include "base/paths.h"
#include "controls/positionpreview.h"
#include "controls/videowindow.h"
#include "player/movies.h"
#include "support/benchclips.h"
#include "support/benchsupport.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <vector>

using namespace bench;

namespace {

constexpr int kHovers = 20;
constexpr double kGoalMs = 150.0;

struct PreviewClip
{
    QString name;
    QString title;
    int width;
    int height;
    int seconds;
};

// A clip with a key frame every 2 s, made once.
QString MakePreviewClip(const QString& folder, const PreviewClip& clip)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(clip.name);
    if (QFile::exists(path)) {
        return path;
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        Fail(QStringLiteral("ffmpeg is needed to make the clip %1").arg(clip.name));
    }
    const QString partial = QDir(folder).filePath(QStringLiteral("partial-") + clip.name);
    Child child;
    child.start(ffmpeg, {QStringLiteral("-y"),
                         QStringLiteral("-loglevel"),
                         QStringLiteral("error"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=%1x%2:rate=30:duration=%3,noise=alls=12:allf=t+u")
                             .arg(clip.width)
                             .arg(clip.height)
                             .arg(clip.seconds),
                         QStringLiteral("-c:v"),
                         QStringLiteral("libx264"),
                         QStringLiteral("-preset"),
                         QStringLiteral("fast"),
                         QStringLiteral("-b:v"),
                         clip.height > 1080 ? QStringLiteral("35M") : QStringLiteral("12M"),
                         QStringLiteral("-g"),
                         QStringLiteral("60"),
                         QStringLiteral("-keyint_min"),
                         QStringLiteral("60"),
                         QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"),
                         partial});
    const Child::Result result = child.wait(900000);
    if (!result.exited || result.code != 0 || !QFile::rename(partial, path)) {
        QFile::remove(partial);
        Fail(QStringLiteral("ffmpeg could not make %1").arg(path));
    }
    return path;
}

double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// Runs the event loop until the test holds or the time is up; false then.
bool WaitFor(const std::function<bool()>& test, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!test()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The player window, in a fresh program folder, with its video window's parts.
class Player
{
public:
    Player()
    {
        SetProgramFolder(folder_.path());
        if (!window_.load()) {
            Fail(QStringLiteral("the player window could not be made"));
        }
        window_.show();
        QObject::connect(video(), &VideoWindow::framePainted, &window_, [this] { ++painted_; });
        QObject::connect(video(), &VideoWindow::failed, &window_, [](const QString& reason) {
            Fail(QStringLiteral("the clip failed: %1").arg(reason));
        });
    }

    VideoWindow* video() { return window_.MCIWnd1(); }
    QSlider* bar() { return video()->positionBar(); }
    int painted() const { return painted_; }

    void open(const QString& path)
    {
        const int before = painted_;
        video()->setFileName(QFile::encodeName(path));
        if (!WaitFor([&] { return painted_ > before && bar()->isEnabled(); }, 20000)) {
            Fail(QStringLiteral("%1 did not open").arg(path));
        }
    }

    // The pointer moves to about the bar's place for this time.
    void hover(double seconds)
    {
        const double along = bar()->maximum() > 0 ? seconds * 1000 / bar()->maximum() : 0.0;
        moveTo(QPoint(static_cast<int>(along * (bar()->width() - 1)), bar()->height() / 2));
    }

    void moveTo(QPoint local)
    {
        QMouseEvent move(QEvent::MouseMove, local, bar()->mapToGlobal(local), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(bar(), &move);
    }

    void leave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bar(), &leave);
    }

private:
    QTemporaryDir folder_;
    movies window_;
    int painted_ = 0;
};

// Counts the preview window's paints.
class Paints : public QObject
{
public:
    using QObject::QObject;
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

struct Hovers
{
    double firstMs = 0;
    std::vector<double> previewMs;
    std::vector<double> seekMs;
    double beforeMiB = 0;
    double heldMiB = 0;
    double letGoMiB = 0;
};

Hovers MeasureHovers(const QString& path, int hovers)
{
    Player player;
    player.open(path);
    PositionPreview* preview = player.video()->positionPreview();
    Paints paints;
    preview->popup()->installEventFilter(&paints);
    const double duration = player.video()->duration();
    // Spread over the clip, one after the other in far-apart places.
    std::vector<double> places;
    for (int i = 0; i < hovers; ++i) {
        places.push_back((static_cast<double>((i * 7) % hovers) + 0.5) / hovers * duration * 0.95);
    }
    Hovers result;
    QCoreApplication::processEvents();
    result.beforeMiB = ResidentMiB();
    const auto timeToPicture = [&](double seconds) {
        const int before = paints.count;
        const double start = NowMs();
        player.hover(seconds);
        if (!WaitFor([&] { return paints.count > before; }, 5000)) {
            Fail(QStringLiteral("no preview came for %1 s").arg(seconds));
        }
        const double took = NowMs() - start;
        if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
            Say(QStringLiteral("hover at %1 s: %2 ms").arg(seconds, 0, 'f', 2).arg(took, 0, 'f', 1));
        }
        // At rest a while, as a user looks at it.
        WaitFor([] { return false; }, 150);
        return took;
    };
    result.firstMs = timeToPicture(duration / 2);
    for (const double place : places) {
        result.previewMs.push_back(timeToPicture(place));
    }
    result.heldMiB = ResidentMiB();
    player.leave();

    preview->setLetGoMs(1000);
    player.hover(duration / 3);
    WaitFor([&] { return preview->picture().isNull() == false; }, 5000);
    player.leave();
    WaitFor([&] { return !preview->hasEngine(); }, 5000);
    WaitFor([] { return false; }, 500);
    result.letGoMiB = ResidentMiB();

    // The playing engine's exact seek to the same places.
    for (const double place : places) {
        const int before = player.painted();
        const double start = NowMs();
        player.video()->seekTo(place);
        if (!WaitFor([&] { return player.painted() > before; }, 5000)) {
            Fail(QStringLiteral("the seek to %1 s drew nothing").arg(place));
        }
        result.seekMs.push_back(NowMs() - start);
    }

    return result;
}

// Plays the clip to its end, the pointer sweeping the bar or not; the pictures painted.
int PlayThrough(const QString& path, bool sweep)
{
    Player player;
    player.open(path);
    const int opened = player.painted();
    QTimer sweeper;
    sweeper.setInterval(16);
    QElapsedTimer clock;
    QObject::connect(&sweeper, &QTimer::timeout, &sweeper, [&] {
        // There and back every 2 s.
        const double phase = std::fmod(static_cast<double>(clock.elapsed()) / 2000.0, 1.0);
        const double along = phase < 0.5 ? phase * 2 : 2 - phase * 2;
        player.moveTo(
            QPoint(static_cast<int>(along * (player.bar()->width() - 1)), player.bar()->height() / 2));
    });
    bool ended = false;
    QObject::connect(player.video(), &VideoWindow::endReached, &sweeper, [&] { ended = true; });
    player.video()->play();
    if (sweep) {
        clock.start();
        sweeper.start();
    }
    if (!WaitFor([&] { return ended; }, 120000)) {
        Fail(QStringLiteral("%1 did not play to its end").arg(path));
    }
    sweeper.stop();
    // The first picture, shown before play, counts.
    return player.painted() - opened + 1;
}

QString Verdict(bool met, bool quick)
{
    if (quick) {
        return QStringLiteral("(quick)");
    }
    return met ? QStringLiteral("met") : QStringLiteral("**not met**");
}

} // namespace

int main(int argc, char* argv[])
{
    Options options = ParseOptions(argc, argv, "[--media DIR]");
    const QString media = options.media.isEmpty()
                              ? QDir(BinFolder()).filePath(QStringLiteral("../bench-media"))
                              : options.media;
    XServer server(1920, 1080);
    UseServer(server);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QuietMessages messages;

    const std::vector<PreviewClip> clips =
        options.quick
            ? std::vector<PreviewClip>{{QStringLiteral("preview-180p.mp4"), QStringLiteral("320x180"), 320,
                                        180, 4}}
            : std::vector<PreviewClip>{
                  {QStringLiteral("preview-h264-1080p.mp4"), QStringLiteral("H.264 1080p"), 1920, 1080, 20},
                  {QStringLiteral("preview-h264-2160p.mp4"), QStringLiteral("H.264 2160p"), 3840, 2160, 20}};
    const int hovers = options.quick ? 3 : kHovers;
    for (const PreviewClip& clip : clips) {
        const Hovers measured = MeasureHovers(MakePreviewClip(media, clip), hovers);
        const double worst = *std::max_element(measured.previewMs.begin(), measured.previewMs.end());
        const QString exact = QStringLiteral("exact seek of the playing engine, to the picture drawn");
        PrintRow({QStringLiteral("Hover preview of %1, key frame every 2 s: pointer at rest to the picture "
                                 "painted, median of %2")
                      .arg(clip.title)
                      .arg(hovers),
                  QStringLiteral("ms"), Median(measured.previewMs), Median(measured.seekMs), std::nullopt,
                  exact,
                  QStringLiteral("goal %1 ms: %2")
                      .arg(kGoalMs)
                      .arg(Verdict(Median(measured.previewMs) <= kGoalMs, options.quick))},
                 options.quick);
        PrintRow(
            {QStringLiteral("Hover preview of %1: worst of %2").arg(clip.title).arg(hovers),
             QStringLiteral("ms"), worst, *std::max_element(measured.seekMs.begin(), measured.seekMs.end()),
             std::nullopt, exact,
             QStringLiteral("goal %1 ms: %2").arg(kGoalMs).arg(Verdict(worst <= kGoalMs, options.quick))},
            options.quick);
        PrintRow(
            {QStringLiteral("Hover preview of %1: the first hover, which makes the engine of previews and "
                            "opens the clip in it")
                 .arg(clip.title),
             QStringLiteral("ms"),
             measured.firstMs,
             Median(measured.seekMs),
             std::nullopt,
             exact,
             {}},
            options.quick);
        PrintRow(
            {QStringLiteral("Memory with the engine of previews held (%1), against before the first hover")
                 .arg(clip.title),
             QStringLiteral("MiB"), measured.heldMiB, measured.beforeMiB, std::nullopt,
             QStringLiteral("before"),
             QStringLiteral("%1 MiB once it is let go").arg(measured.letGoMiB, 0, 'f', 0)},
            options.quick);
    }

    // Frames dropped while the pointer sweeps the bar.
    const QString playPath = options.quick
                                 ? QDir(ClipsFolder()).filePath(QStringLiteral("clip-320x240.mp4"))
                                 : MakeBenchClip(media, FindBenchClip(QStringLiteral("h264-1080p60.mp4")));
    const int frames = options.quick ? 125 : FindBenchClip(QStringLiteral("h264-1080p60.mp4")).frames();
    std::vector<double> swept;
    std::vector<double> still;
    for (int run = 0; run < options.warmups + options.runs; ++run) {
        const double sweptDropped = std::max(0, frames - PlayThrough(playPath, true));
        const double stillDropped = std::max(0, frames - PlayThrough(playPath, false));
        if (run >= options.warmups) {
            swept.push_back(sweptDropped);
            still.push_back(stillDropped);
        }
    }
    const double mostSwept = *std::max_element(swept.begin(), swept.end());
    const double mostStill = *std::max_element(still.begin(), still.end());
    PrintRow({QStringLiteral(
                  "Frames dropped by %1 playing while the pointer sweeps the position bar, median of %2")
                  .arg(options.quick ? QStringLiteral("a 320x240 clip") : QStringLiteral("H.264 1080p60"))
                  .arg(swept.size()),
              QStringLiteral("frames"), Median(swept), Median(still), std::nullopt,
              QStringLiteral("the same without a hover"),
              QStringLiteral("most %1 against %2; goal none dropped for it: %3")
                  .arg(mostSwept)
                  .arg(mostStill)
                  .arg(Verdict(Median(swept) <= Median(still) && mostSwept <= mostStill, options.quick))},
             options.quick);
    return messages.shown == 0 ? 0 : 1;
}
