// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Opening a clip: setting the video window's file name until the control has taken
// the clip's frame size (fileLoaded), and until the first frame is painted
// (framePainted), side by side with bare libmpv's loadfile to FILE_LOADED and to
// PLAYBACK_RESTART. Both run in this one process on a private X server, in turn,
// on the same committed 320 x 240 H.264 clip.
//
// Also the first clip of a fresh process, when the engine itself is still to be made
// (its module already loaded in the background, as after start-up): each side in a
// process of its own, timed from before libmpv is set up.
//
//   bench_open [--quick] [--runs N]
//   bench_open --first FILE    (internal) one first open in a video window

#include "barempv/barempv.h"
#include "controls/videowindow.h"
#include "support/benchsupport.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstring>

using namespace bench;

namespace {

struct WindowOpen
{
    bool ok = false;
    double loadedMs = 0;
    double paintedMs = 0;
};

// Runs the event loop for a while, so that what one side left behind is done with
// before the other side is timed.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

WindowOpen OpenInWindow(VideoWindow& window, const QString& clip, double startMs = -1)
{
    WindowOpen result;
    QEventLoop loop;
    const auto loaded =
        QObject::connect(&window, &VideoWindow::fileLoaded, &loop, [&] { result.loadedMs = NowMs(); });
    const auto painted = QObject::connect(&window, &VideoWindow::framePainted, &loop, [&] {
        result.paintedMs = NowMs();
        loop.quit();
    });
    const auto failed = QObject::connect(&window, &VideoWindow::failed, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    const double start = startMs >= 0 ? startMs : NowMs();
    window.setFileName(QFile::encodeName(clip));
    if (result.paintedMs == 0) {
        loop.exec();
    }
    QObject::disconnect(loaded);
    QObject::disconnect(painted);
    QObject::disconnect(failed);
    result.ok = result.loadedMs > 0 && result.paintedMs > 0;
    result.loadedMs -= start;
    result.paintedMs -= start;
    return result;
}

// Child: the first clip of a fresh process, its engine module loaded in the background
// after the window was shown, as the player window does.
int FirstOpen(const QString& clip)
{
    QuietMessages messages;
    VideoWindow window;
    window.show();
    PreloadVideoEngine();
    Settle(1500);
    const WindowOpen open = OpenInWindow(window, clip);
    std::printf("loaded %.3f restart 0 painted %.3f\n", open.loadedMs, open.paintedMs);
    return open.ok && messages.shown == 0 ? 0 : 1;
}

struct FirstTimes
{
    std::vector<double> loaded;
    std::vector<double> painted;
};

void RunFirst(const QString& program, const QStringList& arguments, const QStringList& environment,
              FirstTimes& times, bool paintedIsRestart)
{
    Child child;
    if (!child.start(program, arguments, environment, true)) {
        Fail(QStringLiteral("%1 could not be started").arg(program));
    }
    const Child::Result result = child.wait(30000);
    const QList<QByteArray> words = child.output().simplified().split(' ');
    if (!result.exited || result.code != 0 || words.size() != 6) {
        Fail(QStringLiteral("%1 %2 failed").arg(program, arguments.join(QLatin1Char(' '))));
    }
    times.loaded.push_back(words[1].toDouble());
    times.painted.push_back(words[paintedIsRestart ? 3 : 5].toDouble());
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--first") == 0) {
        QApplication application(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return FirstOpen(QString::fromLocal8Bit(argv[2]));
    }
    const Options options = ParseOptions(argc, argv, "");
    XServer server;
    UseServer(server);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QuietMessages messages;
    const QString clip = QDir(ClipsFolder()).filePath(QStringLiteral("clip-320x240.mp4"));

    // In this process, each side's engine already made: a clip after the first.
    BareMpv bare;
    if (!bare.ok()) {
        Fail(QStringLiteral("libmpv: %1").arg(QString::fromStdString(bare.error())));
    }
    VideoWindow window;
    window.show();
    Settle(200);
    std::vector<double> bareLoaded, bareRestart, windowLoaded, windowPainted;
    const int opens = options.quick ? 1 : options.runs * 3;
    for (int round = 0; round < options.warmups + opens; ++round) {
        const BareMpv::Open plain = bare.open(clip.toStdString());
        bare.stop();
        Settle(50);
        const WindowOpen ours = OpenInWindow(window, clip);
        window.setFileName({});
        Settle(50);
        if (!plain.ok || !ours.ok || messages.shown != 0) {
            Fail(QStringLiteral("the clip did not open (bare libmpv: %1, video window: %2)")
                     .arg(plain.ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                          ours.ok ? QStringLiteral("ok") : QStringLiteral("failed")));
        }
        if (round >= options.warmups) {
            bareLoaded.push_back(plain.loadedMs);
            bareRestart.push_back(plain.restartMs);
            windowLoaded.push_back(ours.loadedMs);
            windowPainted.push_back(ours.paintedMs);
        }
    }

    // Fresh processes, in turn.
    FirstTimes firstBare, firstWindow, warmUp;
    for (int round = 0; round < options.warmups + options.runs; ++round) {
        const bool measured = round >= options.warmups;
        RunFirst(BinPath(QStringLiteral("bench_barempv")), {QStringLiteral("--first"), clip},
                 server.environment(), measured ? firstBare : warmUp, true);
        RunFirst(BinPath(QStringLiteral("bench_open")), {QStringLiteral("--first"), clip},
                 server.environment(), measured ? firstWindow : warmUp, false);
    }

    const QString median = QStringLiteral("median of %1").arg(opens);
    PrintRow({QStringLiteral("Open a 320 x 240 clip: file name set to control resized (fileLoaded)"),
              QStringLiteral("ms"), Median(windowLoaded), Median(bareLoaded), 1.5,
              QStringLiteral("bare libmpv, loadfile to FILE_LOADED"), median},
             options.quick);
    PrintRow({QStringLiteral("Open a 320 x 240 clip: file name set to first frame painted (framePainted)"),
              QStringLiteral("ms"), Median(windowPainted), Median(bareRestart), 1.5,
              QStringLiteral("bare libmpv, loadfile to PLAYBACK_RESTART"), median},
             options.quick);
    const QString fresh = QStringLiteral("fresh process, median of %1").arg(options.runs);
    PrintRow({QStringLiteral("First clip after start-up, engine made then: to fileLoaded"),
              QStringLiteral("ms"), Median(firstWindow.loaded), Median(firstBare.loaded), std::nullopt,
              QStringLiteral("bare libmpv, mpv_create to FILE_LOADED"), fresh},
             options.quick);
    PrintRow({QStringLiteral("First clip after start-up, engine made then: to framePainted"),
              QStringLiteral("ms"), Median(firstWindow.painted), Median(firstBare.painted), std::nullopt,
              QStringLiteral("bare libmpv, mpv_create to PLAYBACK_RESTART"), fresh},
             options.quick);
    return 0;
}
