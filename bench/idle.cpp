// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Idle: the player window with no clip, against a bare Qt window that runs a 500 ms
// timer doing nothing. Each program runs in turn under a private X server; once its
// window is painted and it has settled, its CPU time (all threads, to the nanosecond)
// is taken over the idle period, and its resident memory at the start of it: that is
// its memory before the first clip.
//
// The program loads its video engine only once the user heads for a clip. The player
// window built in bench_player, which loads the engine in the background right after
// its first paint, is shown too: what idling costs once the engine is loaded.
//
//   bench_idle [--quick] [--runs N]

#include "support/benchsupport.h"
#include "support/xwatch.h"

#include <QCoreApplication>

#include <unistd.h>

#include <vector>

using namespace bench;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = ParseOptions(argc, argv, "");
    const double settleMs = options.quick ? 300 : 2000;
    const double idleMs = options.quick ? 1000 : 10000;
    XServer server;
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
        QStringList arguments;
        std::vector<double> cpuPercent;
        std::vector<double> rssMiB;
    };
    std::vector<Subject> subjects{
        {QStringLiteral("flickbin"), copy.executable(), {}, {}, {}},
        {QStringLiteral("bare Qt window, 500 ms timer"),
         BinPath(QStringLiteral("bench_bareqt")),
         {QStringLiteral("--timer"), QStringLiteral("500")},
         {},
         {}},
        {QStringLiteral("player window, engine loaded"),
         BinPath(QStringLiteral("bench_player")),
         {QStringLiteral("--idle")},
         {},
         {}},
    };
    for (int round = 0; round < options.warmups + options.runs; ++round) {
        for (Subject& subject : subjects) {
            Child child;
            const WindowRun run =
                StartWindowed(watcher, child, subject.program, subject.arguments, server.environment());
            usleep(static_cast<useconds_t>(settleMs * 1000));
            const double rss = child.rssMiB();
            const double before = child.cpuSeconds();
            usleep(static_cast<useconds_t>(idleMs * 1000));
            const double after = child.cpuSeconds();
            CloseWindowed(watcher, child, run);
            if (round >= options.warmups) {
                subject.cpuPercent.push_back(100.0 * (after - before) / (idleMs / 1000.0));
                subject.rssMiB.push_back(rss);
            }
        }
    }

    const QString note = QStringLiteral("%1 s, median of %2").arg(idleMs / 1000.0).arg(options.runs);
    const Subject& ours = subjects[0];
    const Subject& bare = subjects[1];
    const Subject& loaded = subjects[2];
    PrintRow({QStringLiteral("Idle, no clip: CPU, % of one core"), QStringLiteral("%"),
              Median(ours.cpuPercent), Median(bare.cpuPercent), 2.0, bare.name, note},
             options.quick);
    PrintRow({QStringLiteral("Idle, no clip: RSS before the first clip"), QStringLiteral("MiB"),
              Median(ours.rssMiB), Median(bare.rssMiB), 1.3, bare.name, note},
             options.quick);
    PrintRow({QStringLiteral("Idle, no clip, engine loaded (not a goal: as once a clip is asked for): CPU"),
              QStringLiteral("%"), Median(loaded.cpuPercent), Median(bare.cpuPercent), std::nullopt,
              bare.name, note},
             options.quick);
    PrintRow({QStringLiteral("Idle, no clip, engine loaded (not a goal): RSS"), QStringLiteral("MiB"),
              Median(loaded.rssMiB), Median(bare.rssMiB), std::nullopt, bare.name, note},
             options.quick);
    return 0;
}
