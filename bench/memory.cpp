// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Memory over time, the two ways long use could grow it:
// - a long clip: the player window (bench_player) plays a 10-minute clip to its end
//   while its resident memory is read from /proc four times a second; the peak of the
//   last minute against the peak of the first;
// - many clips: one video window in one process opens the committed clips 200 times,
//   one after another, each until its first frame is painted; the resident memory
//   after the last opens against that after the first few.
// Each runs in a process of its own on a private X server.
//
// The long clip (320 x 240, small: the length is what matters) is made with ffmpeg
// into the build folder on first use.
//
//   bench_memory [--quick] [--media DIR]
//   bench_memory --opens N CLIP...   (internal) N opens in one video window, printing
//                                    the resident memory after each

#include "controls/videowindow.h"
#include "support/benchsupport.h"
#include "support/quietmessages.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace bench;

namespace {

constexpr int kLongSeconds = 600;
constexpr int kOpens = 200;
// The first few opens, whose memory the later ones must not outgrow: the first eight or
// so load what a first clip of each kind needs (decoders, the audio output, the heaps of
// libmpv's threads) and grow it by some 15 MiB.
constexpr int kFirstOpens = 10;

QString MakeLongClip(const QString& folder)
{
    QDir().mkpath(folder);
    const QString clip = QDir(folder).filePath(QStringLiteral("clip-320x240-10min.mp4"));
    if (QFile::exists(clip)) {
        return clip;
    }
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        Fail(QStringLiteral("ffmpeg is needed to make the 10-minute clip"));
    }
    const QString partial = clip + QStringLiteral(".part.mp4");
    Child child;
    child.start(ffmpeg, {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=320x240:rate=30:duration=%1").arg(kLongSeconds),
                         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                         QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                         QStringLiteral("-movflags"), QStringLiteral("+faststart"), partial});
    const Child::Result result = child.wait(600000);
    if (!result.exited || result.code != 0 || !QFile::rename(partial, clip)) {
        Fail(QStringLiteral("ffmpeg could not make %1").arg(clip));
    }
    return clip;
}

double OwnRssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Child: opens the clips in turn in one video window, each until its first frame is
// painted, and prints the resident memory after each open.
int Opens(int count, const QStringList& clips)
{
    QuietMessages messages;
    VideoWindow window;
    window.show();
    std::printf("rss");
    for (int i = 0; i < count; ++i) {
        QEventLoop loop;
        bool painted = false;
        const auto done = QObject::connect(&window, &VideoWindow::framePainted, &loop, [&] {
            painted = true;
            loop.quit();
        });
        const auto failed = QObject::connect(&window, &VideoWindow::failed, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        window.setFileName(QFile::encodeName(clips.at(i % clips.size())));
        if (!painted) {
            loop.exec();
        }
        QObject::disconnect(done);
        QObject::disconnect(failed);
        if (!painted || messages.shown != 0) {
            std::fprintf(stderr, "open %d of %s showed no frame\n", i + 1,
                         qPrintable(clips.at(i % clips.size())));
            return 1;
        }
        std::printf(" %.2f", OwnRssMiB());
    }
    std::printf("\n");
    return 0;
}

double PeakBetween(const std::vector<std::pair<double, double>>& samples, double fromMs, double toMs)
{
    double peak = 0;
    for (const auto& [at, rss] : samples) {
        if (at >= fromMs && at <= toMs) {
            peak = std::max(peak, rss);
        }
    }
    return peak;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 4 && std::strcmp(argv[1], "--opens") == 0) {
        QApplication application(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        QStringList clips;
        for (int i = 3; i < argc; ++i) {
            clips << QString::fromLocal8Bit(argv[i]);
        }
        return Opens(std::atoi(argv[2]), clips);
    }
    QCoreApplication application(argc, argv);
    const Options options = ParseOptions(argc, argv, "[--media DIR]");
    XServer server;

    // The long clip, played to its end. A quick run plays the 2 s committed clip and
    // compares its first and last half second.
    const QString media = options.media.isEmpty()
                              ? QDir(BinFolder()).filePath(QStringLiteral("../bench-media"))
                              : options.media;
    const QString longClip = options.quick ? QDir(ClipsFolder()).filePath(QStringLiteral("clip-176x144.mkv"))
                                           : MakeLongClip(media);
    const double windowMs = options.quick ? 500 : 60000;
    Child player;
    if (!player.start(BinPath(QStringLiteral("bench_player")), {longClip}, server.environment(), true)) {
        Fail(QStringLiteral("bench_player could not be started"));
    }
    std::vector<std::pair<double, double>> samples;
    const double deadline = NowMs() + (options.quick ? 30 : kLongSeconds + 120) * 1000.0;
    for (;;) {
        // A process that has ended has no resident memory left to read.
        const double rss = player.rssMiB();
        if (rss <= 0 || NowMs() > deadline) {
            break;
        }
        samples.emplace_back(NowMs() - player.startMs(), rss);
        usleep(250000);
    }
    const Child::Result played = player.wait(5000);
    const QList<QByteArray> words = player.output().simplified().split(' ');
    if (!played.exited || played.code != 0 || samples.empty() || words.size() < 2) {
        Fail(QStringLiteral("the player window did not play the long clip to its end"));
    }
    const double endMs = samples.back().first;
    const double firstPeak = PeakBetween(samples, 0, windowMs);
    const double lastPeak = PeakBetween(samples, endMs - windowMs, endMs);
    const QString what = options.quick ? QStringLiteral("Play the 2 s 176 x 144 clip")
                                       : QStringLiteral("Play a 10-minute 320 x 240 clip");
    const QString span = options.quick ? QStringLiteral("half second") : QStringLiteral("minute");
    PrintRow({what + QStringLiteral(": peak RSS of the last %1").arg(span), QStringLiteral("MiB"), lastPeak,
              firstPeak, 1.05, QStringLiteral("peak of the first %1").arg(span),
              QStringLiteral("%1 samples, %2 frames painted")
                  .arg(samples.size())
                  .arg(QString::fromLatin1(words[1]))},
             options.quick);

    // Many clips in one process.
    const int opens = options.quick ? 2 * kFirstOpens : kOpens;
    const QDir clipsFolder(ClipsFolder());
    Child opener;
    if (!opener.start(BinPath(QStringLiteral("bench_memory")),
                      {QStringLiteral("--opens"), QString::number(opens),
                       clipsFolder.filePath(QStringLiteral("clip-320x240.mp4")),
                       clipsFolder.filePath(QStringLiteral("clip-176x144.mkv"))},
                      server.environment(), true)) {
        Fail(QStringLiteral("bench_memory --opens could not be started"));
    }
    const Child::Result opened = opener.wait(opens * 20000.0);
    QList<QByteArray> rss = opener.output().simplified().split(' ');
    if (!opened.exited || opened.code != 0 || rss.size() != opens + 1 || rss.takeFirst() != "rss") {
        Fail(QStringLiteral("%1 opens in one video window did not all show their first frame").arg(opens));
    }
    std::vector<double> after;
    for (const QByteArray& value : rss) {
        after.push_back(value.toDouble());
    }
    const double firstFew = *std::max_element(after.begin(), after.begin() + kFirstOpens);
    const double lastFew = *std::max_element(after.end() - kFirstOpens, after.end());
    PrintRow({QStringLiteral("Open clips %1 times in one video window: RSS after the last %2")
                  .arg(opens)
                  .arg(kFirstOpens),
              QStringLiteral("MiB"), lastFew, firstFew, 1.05,
              QStringLiteral("after the first %1").arg(kFirstOpens),
              QStringLiteral("peak of each %1, largest after any open %2 MiB")
                  .arg(kFirstOpens)
                  .arg(*std::max_element(after.begin(), after.end()), 0, 'f', 1)},
             options.quick);
    return 0;
}
