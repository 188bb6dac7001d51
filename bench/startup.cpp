// Start-up: exec to the first paint of the player window, side by side with a bare
// Qt window of 400 x 300 (and, to show what loading the video engine up front would
// cost, the same bare window linked with libmpv). Each program runs in turn under a
// private X server and is watched from outside; the player runs from a fresh copy of
// the program folder.

#include "support/benchsupport.h"
#include "support/xwatch.h"

#include <QCoreApplication>

#include <map>
#include <vector>

using namespace bench;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = ParseOptions(argc, argv, "");
    XServer server;
    if (!server.running()) {
        Fail(QStringLiteral("Xvfb could not be started"));
    }
    XWatcher watcher(server.display());
    if (!watcher.connected()) {
        Fail(QStringLiteral("the X server has no DAMAGE extension"));
    }
    ProgramCopy copy;
    if (!copy.valid()) {
        Fail(QStringLiteral("the program could not be copied into a fresh folder"));
    }

    struct Subject
    {
        QString name;
        QString program;
        std::vector<double> paintMs;
        std::vector<double> rssMiB;
    };
    std::vector<Subject> subjects{
        {QStringLiteral("flickbin"), copy.executable(), {}, {}},
        {QStringLiteral("bare Qt window"), BinPath(QStringLiteral("bench_bareqt")), {}, {}},
        {QStringLiteral("bare Qt window + libmpv linked"),
         BinPath(QStringLiteral("bench_bareqt_mpv")),
         {},
         {}},
    };
    for (int round = 0; round < options.warmups + options.runs; ++round) {
        for (Subject& subject : subjects) {
            Child child;
            const WindowRun run = StartWindowed(watcher, child, subject.program, {}, server.environment());
            CloseWindowed(watcher, child, run);
            if (round >= options.warmups) {
                subject.paintMs.push_back(run.firstPaintMs);
                subject.rssMiB.push_back(run.rssAtPaintMiB);
            }
        }
    }

    const QString runs = QStringLiteral("median of %1").arg(options.runs);
    PrintRow({QStringLiteral("Start-up: exec to first paint of the player window"), QStringLiteral("ms"),
              Median(subjects[0].paintMs), Median(subjects[1].paintMs), 1.25, subjects[1].name, runs},
             options.quick);
    PrintRow({QStringLiteral("Start-up: RSS at first paint"), QStringLiteral("MiB"),
              Median(subjects[0].rssMiB), Median(subjects[1].rssMiB), std::nullopt, subjects[1].name, runs},
             options.quick);
    PrintRow({QStringLiteral(
                  "Start-up of a bare Qt window linked with libmpv (not Flickbin: what loading the engine "
                  "up front would cost)"),
              QStringLiteral("ms"), Median(subjects[2].paintMs), Median(subjects[1].paintMs), std::nullopt,
              subjects[1].name, runs},
             options.quick);
    return 0;
}
