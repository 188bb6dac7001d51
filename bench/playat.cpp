// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Frames on time: play pressed a while after the first picture, as a viewer who looks
// before pressing does, and playing while the machine is busy. Side by side with the
// stand-alone player (mpv --no-config --vo=x11 --ao=null), in alternating rounds, each a
// process on a private X server with a window manager, which places and caps windows as
// a desktop does. Everything is measured from outside, by X DAMAGE (support/
// picturecount.h).
//
// - Play at once: the 2160p60 clip opens paused on its first picture, and play is pressed
//   300 ms, 1.5 s and 10 s after it, on a 3840 x 2160 screen (the player's window is
//   capped to the screen, so its picture is scaled) and on a 1920 x 1080 one. Measured:
//   the time from the press to the next picture, the longest gap between pictures in the
//   first second after the press, and the frames dropped. bench_player presses play that
//   long after its first frame is painted; mpv starts paused and a script of its own
//   unpauses it that long after its first frame. The press is reckoned from the first
//   picture as the server shows it, so a player that hears of its first frame before the
//   server shows it is seen pressing early, and answering sooner than it did.
// - A busy machine: the 1080p60 and 2160p30 clips windowed at their own size, played at
//   once, with N - 2 threads (N the cores) spinning beside them in this process. Measured:
//   the frames dropped, and the longest gap between pictures.
//
//   bench_playat [--quick] [--runs N] [--media DIR] [--screens WxH,...] [--play-after MS,...]

#include "support/benchclips.h"
#include "support/benchsupport.h"
#include "support/picturecount.h"
#include "support/playclips.h"
#include "support/xwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace bench;

namespace {

// Larger than a 3840 x 2160 picture with the player's tool row and play bar around it.
constexpr QSize kLargeScreen(4096, 2400);

// mpv's side of "play pressed a while after the first picture".
constexpr char kUnpauseScript[] = R"(local delay = tonumber(mp.get_opt("bench-play-after") or "0") / 1000
local started = false
mp.register_event("playback-restart", function()
    if started then return end
    started = true
    mp.add_timeout(delay, function() mp.set_property_bool("pause", false) end)
end)
)";

struct Run
{
    double pressToPictureMs = 0;
    double longestGapMs = 0; // in the first second after the press, or over the whole clip
    double dropped = 0;
};

struct Side
{
    QString name;
    QString program;
    QStringList arguments;
    std::vector<Run> runs;
};

// Plays the clip once and reads what was shown. `playAfterMs` < 0: play at once, and the
// longest gap is taken over the whole clip.
Run RunOnce(const Side& side, const Clip& clip, const XServer& server, XWatcher& watcher, QSize picture,
            int playAfterMs)
{
    watcher.drain();
    Child child;
    if (!child.start(side.program, side.arguments, server.environment())) {
        Fail(QStringLiteral("%1 could not be started").arg(side.program));
    }
    DrawingRecorder recorder(watcher, server.display(), child.pid(), picture.width(), picture.height(),
                             NowMs() + 30000);
    const Child::Result result = child.wait(180000);
    recorder.stop();
    if (!result.exited || result.code != 0) {
        Fail(QStringLiteral("%1 did not play %2 (exit code %3)").arg(side.name, clip.path).arg(result.code));
    }
    const PictureCount pictures =
        CountPictures(recorder.drawings(), picture.width(), picture.height(), 1000.0 / clip.rate);
    const std::vector<double>& times = pictures.times;
    if (times.size() < 2) {
        Fail(QStringLiteral("%1 showed %2 pictures of %3").arg(side.name).arg(times.size()).arg(clip.path));
    }
    Run run;
    run.dropped = std::max(0, clip.frames - pictures.shown);
    const double press = times.front() + std::max(0, playAfterMs);
    // A picture drawn again just before the press is still the first one.
    const auto next =
        std::find_if(times.begin() + 1, times.end(), [press](double at) { return at > press - 10.0; });
    if (next == times.end()) {
        Fail(QStringLiteral("%1 showed no picture after play was pressed").arg(side.name));
    }
    run.pressToPictureMs = std::max(0.0, *next - press);
    const double window = playAfterMs < 0 ? 1e12 : 1000.0;
    for (auto at = next + 1; at != times.end() && *at - press <= window; ++at) {
        run.longestGapMs = std::max(run.longestGapMs, *at - *(at - 1));
    }
    if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
        Say(QStringLiteral("%1, %2: %3 pictures, press to picture %4 ms, longest gap %5 ms")
                .arg(clip.title, side.name)
                .arg(pictures.shown)
                .arg(run.pressToPictureMs, 0, 'f', 1)
                .arg(run.longestGapMs, 0, 'f', 1));
    }
    return run;
}

std::vector<double> Column(const Side& side, double Run::*field)
{
    std::vector<double> values;
    for (const Run& run : side.runs) {
        values.push_back(run.*field);
    }
    return values;
}

double Most(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// One row in the table's form, its goal judged by the caller.
void PrintJudged(const QString& what, const QString& ours, const QString& peer, const QString& goal, bool met,
                 bool quick)
{
    QTextStream out(stdout);
    out << "| " << what << " | " << ours << " | " << peer << " | - | " << goal << " | "
        << (quick ? QStringLiteral("(quick)")
            : met ? QStringLiteral("yes")
                  : QStringLiteral("**no**"))
        << " |\n";
    out.flush();
}

QString Ms(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" ms");
}

QString DroppedCell(const std::vector<double>& dropped, int frames)
{
    const auto [fewest, most] = std::minmax_element(dropped.begin(), dropped.end());
    return QStringLiteral("%1 of %2 (%3 to %4)")
        .arg(Median(dropped), 0, 'f', 0)
        .arg(frames)
        .arg(*fewest, 0, 'f', 0)
        .arg(*most, 0, 'f', 0);
}

// Frames dropped: the counts, judged by the rule of no more than mpv's in the median and
// in the run that dropped most.
void PrintDropped(const QString& what, const Side& ours, const Side& peer, const Clip& clip, bool quick)
{
    const std::vector<double> oursDropped = Column(ours, &Run::dropped);
    const std::vector<double> peerDropped = Column(peer, &Run::dropped);
    PrintJudged(what +
                    QStringLiteral(": frames dropped (median of %1, fewest to most)").arg(ours.runs.size()),
                DroppedCell(oursDropped, clip.frames),
                peer.name + QStringLiteral(": ") + DroppedCell(peerDropped, clip.frames),
                QStringLiteral("<= mpv's, median and most"),
                Median(oursDropped) <= Median(peerDropped) && Most(oursDropped) <= Most(peerDropped), quick);
}

std::vector<Side> Sides(const Clip& clip, int playAfterMs, const QString& script)
{
    std::vector<Side> sides(2);
    sides[0].name = QStringLiteral("player window");
    sides[0].program = BinPath(QStringLiteral("bench_player"));
    if (playAfterMs >= 0) {
        sides[0].arguments << QStringLiteral("--play-after") << QString::number(playAfterMs);
    }
    sides[0].arguments << clip.path;
    sides[1].name = QStringLiteral("mpv --vo=x11");
    sides[1].program = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    sides[1].arguments = QStringList{QStringLiteral("--no-config"), QStringLiteral("--vo=x11"),
                                     QStringLiteral("--ao=null"), QStringLiteral("--really-quiet")};
    if (playAfterMs >= 0) {
        sides[1].arguments << QStringLiteral("--pause") << QStringLiteral("--script=") + script
                           << QStringLiteral("--script-opts=bench-play-after=%1").arg(playAfterMs);
    }
    sides[1].arguments << clip.path;
    return sides;
}

void PlayLater(const Clip& clip, QSize screenSize, int playAfterMs, const QString& script,
               const Options& options)
{
    const XServer server(screenSize.width(), screenSize.height());
    const WindowManager manager(server);
    XWatcher watcher(server.display());
    if (!watcher.connected()) {
        Fail(QStringLiteral("the X server offers no DAMAGE extension to watch the drawing"));
    }
    // A picture capped to the screen is smaller than the clip: anything from 80 % of what
    // the screen holds counts as the picture.
    const QSize picture =
        QSize(clip.width, clip.height)
            .boundedTo(QSize(clip.width, clip.height).scaled(screenSize * 0.8, Qt::KeepAspectRatio));
    std::vector<Side> sides = Sides(clip, playAfterMs, script);
    for (int round = 0; round < options.warmups + options.runs; ++round) {
        for (Side& side : sides) {
            const Run run = RunOnce(side, clip, server, watcher, picture, playAfterMs);
            if (round >= options.warmups) {
                side.runs.push_back(run);
            }
        }
    }
    const Side& ours = sides[0];
    const Side& peer = sides[1];
    const double period = 1000.0 / clip.rate;
    const QString what =
        QStringLiteral("Play %1 on a %2 x %3 screen, play pressed %4 ms after the first picture")
            .arg(clip.title)
            .arg(screenSize.width())
            .arg(screenSize.height())
            .arg(playAfterMs);
    const QString runs = QStringLiteral("median of %1").arg(ours.runs.size());
    const double oursPress = Median(Column(ours, &Run::pressToPictureMs));
    const double peerPress = Median(Column(peer, &Run::pressToPictureMs));
    PrintJudged(what + QStringLiteral(": press to next picture (") + runs + QLatin1Char(')'), Ms(oursPress),
                peer.name + QStringLiteral(": ") + Ms(peerPress),
                QStringLiteral("<= 50 ms and <= mpv's + 25 ms"),
                oursPress <= 50.0 && oursPress <= peerPress + 25.0, options.quick);
    const double oursGap = Most(Column(ours, &Run::longestGapMs));
    const double peerGap = Most(Column(peer, &Run::longestGapMs));
    PrintJudged(
        what + QStringLiteral(": longest gap in the first second (worst of %1)").arg(ours.runs.size()),
        Ms(oursGap), peer.name + QStringLiteral(": ") + Ms(peerGap),
        QStringLiteral("<= 2 frame periods (%1)").arg(Ms(2 * period)), oursGap <= 2 * period, options.quick);
    PrintDropped(what, ours, peer, clip, options.quick);
}

// Threads that keep every core but two busy while they stand.
class BusyThreads
{
public:
    explicit BusyThreads(int count)
    {
        for (int i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                unsigned long long spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    spins = spins * 6364136223846793005ULL + 1;
                }
                sink_.fetch_add(spins, std::memory_order_relaxed);
            });
        }
    }
    ~BusyThreads()
    {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::atomic<unsigned long long> sink_{0};
    std::vector<std::thread> threads_;
};

void PlayBusy(const Clip& clip, const Options& options)
{
    const XServer server(kLargeScreen.width(), kLargeScreen.height());
    const WindowManager manager(server);
    XWatcher watcher(server.display());
    if (!watcher.connected()) {
        Fail(QStringLiteral("the X server offers no DAMAGE extension to watch the drawing"));
    }
    const int busy = std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 2);
    std::vector<Side> sides = Sides(clip, -1, QString());
    {
        const BusyThreads threads(busy);
        for (int round = 0; round < options.warmups + options.runs; ++round) {
            for (Side& side : sides) {
                const Run run = RunOnce(side, clip, server, watcher, QSize(clip.width, clip.height), -1);
                if (round >= options.warmups) {
                    side.runs.push_back(run);
                }
            }
        }
    }
    const Side& ours = sides[0];
    const Side& peer = sides[1];
    const QString what = QStringLiteral("Play %1 windowed beside %2 busy threads").arg(clip.title).arg(busy);
    PrintDropped(what, ours, peer, clip, options.quick);
    const double period = 1000.0 / clip.rate;
    const double oursGap = Most(Column(ours, &Run::longestGapMs));
    const double peerGap = Most(Column(peer, &Run::longestGapMs));
    PrintJudged(what + QStringLiteral(": longest gap between pictures (worst of %1)").arg(ours.runs.size()),
                Ms(oursGap), peer.name + QStringLiteral(": ") + Ms(peerGap),
                QStringLiteral("<= mpv's + 1 frame period (%1)").arg(Ms(peerGap + period)),
                oursGap <= peerGap + period, options.quick);
}

// "3840x2160,1920x1080" and "300,1500,10000", taken out of the arguments before the
// common ones are read.
QStringList TakeList(int& argc, char* argv[], const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0) {
            const QStringList list =
                QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','), Qt::SkipEmptyParts);
            std::copy(argv + i + 2, argv + argc, argv + i);
            argc -= 2;
            return list;
        }
    }
    return {};
}

Clip BenchClipNamed(const QString& media, const QString& name)
{
    for (const BenchClip& bench : BenchClips()) {
        if (bench.name == name) {
            Clip clip = MadeClip(media, bench);
            Probe(clip);
            return clip;
        }
    }
    Fail(QStringLiteral("no benchmark clip %1").arg(name));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList screens = TakeList(argc, argv, "--screens");
    QStringList delays = TakeList(argc, argv, "--play-after");
    Options options = ParseOptions(argc, argv, "[--media DIR] [--screens WxH,...] [--play-after MS,...]");
    if (!options.quick && std::none_of(argv + 1, argv + argc, [](const char* argument) {
            return QByteArray(argument) == "--runs";
        })) {
        options.runs = 3;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty()) {
        Fail(QStringLiteral("mpv is needed: every figure is taken against it"));
    }
    const QString media = options.media.isEmpty()
                              ? QDir(BinFolder()).filePath(QStringLiteral("../bench-media"))
                              : options.media;
    QTemporaryDir scripts;
    const QString script = scripts.filePath(QStringLiteral("unpause.lua"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write(kUnpauseScript) < 0) {
        Fail(QStringLiteral("could not write %1").arg(script));
    }
    file.close();

    if (options.quick) {
        // The small committed clip, on one screen: keeps the program working.
        Clip small = SmallClip();
        Probe(small);
        PlayLater(small, QSize(640, 480), 300, script, options);
        PlayBusy(small, options);
        return 0;
    }
    if (screens.isEmpty()) {
        screens = QStringList{QStringLiteral("3840x2160"), QStringLiteral("1920x1080")};
    }
    if (delays.isEmpty()) {
        delays = QStringList{QStringLiteral("300"), QStringLiteral("1500"), QStringLiteral("10000")};
    }
    const Clip uhd = BenchClipNamed(media, QStringLiteral("h264-2160p60.mp4"));
    for (const QString& screen : std::as_const(screens)) {
        const QStringList size = screen.split(QLatin1Char('x'));
        if (size.size() != 2 || size[0].toInt() <= 0 || size[1].toInt() <= 0) {
            Fail(QStringLiteral("not a screen size: %1").arg(screen));
        }
        for (const QString& delay : std::as_const(delays)) {
            PlayLater(uhd, QSize(size[0].toInt(), size[1].toInt()), delay.toInt(), script, options);
        }
    }
    for (const QString& name : {QStringLiteral("h264-1080p60.mp4"), QStringLiteral("h264-2160p30.mp4")}) {
        Options busy = options;
        busy.runs = std::max(options.runs, 5);
        PlayBusy(BenchClipNamed(media, name), busy);
    }
    return 0;
}
