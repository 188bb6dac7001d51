// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up: exec to the first drawing into the player window, side by side with a bare
// Qt window of the player's own initial size (measured on the start that writes the
// settings file: 250 x 98 with Debian's fonts). Each program runs in turn under
// a private X server without a window manager and is watched from another process: the
// first drawing is the first DAMAGE the server reports inside the window.
//
// Every subject runs as on a user's desktop: a private runtime folder and one D-Bus
// session bus (a dbus-daemon as dbus-run-session starts it) for the whole run. One bus
// for all the runs, as a login has one: what the toolkit starts on it on demand (the
// accessibility bus) is started once, in the warm-up, and every subject afterwards
// finds it there, in the same rounds.
//
// The player is measured twice: on a first start (a fresh copy of the program folder,
// no settings file yet: it writes one) and on a later start (the settings file there).
// Three more bare windows show what a library linked up front costs: Qt's print support,
// that with Qt's network module (which the program linked for its hand-over once), and
// libmpv.
//
//   bench_startup [--quick] [--runs N]
//
// With BENCH_OTHER_BUILD=DIR (a folder holding another build of the program, as
// build/bin does) that build is measured too, in the same rounds: a change's before
// and after, side by side. With BENCH_TRACE set, each run's times (window mapped,
// first drawing) go to standard error. With BENCH_WITHOUT_BUS set, the later start and
// the bare window also run without a bus, in the same rounds: what the bus costs each.
// With BENCH_FROZEN_BUS set, the bus daemon is stopped during the rounds: a subject that
// waits for an answer on the bus before its first drawing then takes seconds to it.

#include "support/benchsupport.h"
#include "support/xwatch.h"

#include <QCoreApplication>
#include <QFile>

#include <memory>
#include <vector>

using namespace bench;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const Options options = ParseOptions(argc, argv, "");
    XServer server;
    XWatcher watcher(server.display());
    if (!watcher.connected()) {
        Fail(QStringLiteral("the X server has no DAMAGE extension"));
    }
    SessionBus bus;
    const QStringList environment = server.environment() << bus.environment();
    // No bus at all: libdbus is not even told where one might be.
    const QStringList withoutBus = server.environment() << QStringLiteral("DBUS_SESSION_BUS_ADDRESS");
    const bool compareBus = qEnvironmentVariableIsSet("BENCH_WITHOUT_BUS");
    const QString otherBuild = qEnvironmentVariable("BENCH_OTHER_BUILD");
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
    ProgramCopy later;
    // Another build is copied only when one is given.
    std::unique_ptr<ProgramCopy> otherLater;
    if (!otherBuild.isEmpty()) {
        otherLater = std::make_unique<ProgramCopy>(otherBuild);
    }
    if (!later.valid() || (otherLater && !otherLater->valid())) {
        Fail(QStringLiteral("the program could not be copied into a fresh folder"));
    }

    enum Kind { kFirstStart, kLaterStart, kBare };
    struct Subject
    {
        QString name;
        Kind kind;
        QString program; // a first start: the folder it is copied from
        std::vector<double> paintMs;
        std::vector<double> rssMiB;
        int width = 0;
        int height = 0;
        bool bus = true;
    };
    std::vector<Subject> subjects{
        {QStringLiteral("flickbin, first start"), kFirstStart, BinFolder(), {}, {}},
        {QStringLiteral("flickbin, later start"), kLaterStart, later.executable(), {}, {}},
        {QStringLiteral("bare Qt window"), kBare, BinPath(QStringLiteral("bench_bareqt")), {}, {}},
        {QStringLiteral("bare Qt window + print support linked"),
         kBare,
         BinPath(QStringLiteral("bench_bareqt_print")),
         {},
         {}},
        {QStringLiteral("bare Qt window + libmpv linked"),
         kBare,
         BinPath(QStringLiteral("bench_bareqt_mpv")),
         {},
         {}},
        {QStringLiteral("bare Qt window + print support and network linked"),
         kBare,
         BinPath(QStringLiteral("bench_bareqt_network")),
         {},
         {}},
    };
    const std::size_t firstOther = subjects.size();
    const std::size_t firstWithoutBus = firstOther + (otherLater ? 2 : 0);
    if (otherLater) {
        subjects.push_back({QStringLiteral("other build, first start"), kFirstStart, otherBuild, {}, {}});
        subjects.push_back(
            {QStringLiteral("other build, later start"), kLaterStart, otherLater->executable(), {}, {}});
    }
    if (compareBus) {
        subjects.push_back({QStringLiteral("flickbin, later start, no session bus"),
                            kLaterStart,
                            later.executable(),
                            {},
                            {},
                            0,
                            0,
                            false});
        subjects.push_back({QStringLiteral("bare Qt window, no session bus"),
                            kBare,
                            BinPath(QStringLiteral("bench_bareqt")),
                            {},
                            {},
                            0,
                            0,
                            false});
    }
    const QString settingsFile = QStringLiteral("/flickbin.fil");
    // A later start needs a start before it, which writes the settings file. That start
    // also tells the size the player first draws at, which the bare windows take.
    int playerWidth = 0;
    int playerHeight = 0;
    for (const ProgramCopy* copy : {&later, otherLater.get()}) {
        if (copy == nullptr) {
            continue;
        }
        Child child;
        const WindowRun run = StartWindowed(watcher, child, copy->executable(), {}, environment);
        CloseWindowed(watcher, child, run);
        if (!QFile::exists(copy->folder() + settingsFile)) {
            Fail(QStringLiteral("the first start wrote no settings file"));
        }
        if (copy == &later) {
            playerWidth = run.width;
            playerHeight = run.height;
        }
    }
    if (playerWidth <= 0 || playerHeight <= 0) {
        Fail(QStringLiteral("the player drew into no window"));
    }
    const QStringList size{QStringLiteral("--size"),
                           QStringLiteral("%1x%2").arg(playerWidth).arg(playerHeight)};
    bus.freeze(qEnvironmentVariableIsSet("BENCH_FROZEN_BUS"));
    for (int round = 0; round < options.warmups + options.runs; ++round) {
        for (Subject& subject : subjects) {
            // A first start runs from a folder copied just now, as a user unpacks it.
            std::unique_ptr<ProgramCopy> fresh;
            QString program = subject.program;
            if (subject.kind == kFirstStart) {
                fresh = std::make_unique<ProgramCopy>(subject.program);
                if (!fresh->valid()) {
                    Fail(QStringLiteral("the program could not be copied into a fresh folder"));
                }
                program = fresh->executable();
            }
            Child child;
            const WindowRun run =
                StartWindowed(watcher, child, program, subject.kind == kBare ? size : QStringList{},
                              subject.bus ? environment : withoutBus);
            CloseWindowed(watcher, child, run);
            if (subject.kind == kFirstStart && !QFile::exists(fresh->folder() + settingsFile)) {
                Fail(QStringLiteral("the first start wrote no settings file"));
            }
            if (trace) {
                Say(QStringLiteral("%1: mapped at %2 ms, first drawing at %3 ms")
                        .arg(subject.name)
                        .arg(run.mappedMs, 0, 'f', 1)
                        .arg(run.firstPaintMs, 0, 'f', 1));
            }
            subject.width = run.width;
            subject.height = run.height;
            if (round >= options.warmups) {
                subject.paintMs.push_back(run.firstPaintMs);
                subject.rssMiB.push_back(run.rssAtPaintMiB);
            }
        }
    }
    for (const Subject& subject : subjects) {
        if (subject.width != playerWidth || subject.height != playerHeight) {
            Fail(QStringLiteral("%1 drew into a window of %2 x %3, not %4 x %5")
                     .arg(subject.name)
                     .arg(subject.width)
                     .arg(subject.height)
                     .arg(playerWidth)
                     .arg(playerHeight));
        }
    }

    const QString note = QStringLiteral("%1 x %2, in a session bus, median of %3")
                             .arg(playerWidth)
                             .arg(playerHeight)
                             .arg(options.runs);
    const Subject& bare = subjects[2];
    PrintRow({QStringLiteral("Start-up, first start (fresh folder, no settings file): exec to first drawing"),
              QStringLiteral("ms"), Median(subjects[0].paintMs), Median(bare.paintMs), 1.15, bare.name, note},
             options.quick);
    PrintRow({QStringLiteral("Start-up, later start (settings file present): exec to first drawing"),
              QStringLiteral("ms"), Median(subjects[1].paintMs), Median(bare.paintMs), 1.15, bare.name, note},
             options.quick);
    PrintRow({QStringLiteral("Start-up, later start: RSS at first drawing"), QStringLiteral("MiB"),
              Median(subjects[1].rssMiB), Median(bare.rssMiB), std::nullopt, bare.name, note},
             options.quick);
    for (std::size_t i = 3; i < firstOther; ++i) {
        PrintRow(
            {QStringLiteral("Start-up of a %1 (not Flickbin: what linking it costs)").arg(subjects[i].name),
             QStringLiteral("ms"), Median(subjects[i].paintMs), Median(bare.paintMs), std::nullopt, bare.name,
             note},
            options.quick);
    }
    for (std::size_t i = firstOther; i < firstWithoutBus; ++i) {
        PrintRow({QStringLiteral("Start-up of the %1 (%2)").arg(subjects[i].name, otherBuild),
                  QStringLiteral("ms"), Median(subjects[i].paintMs), Median(bare.paintMs), std::nullopt,
                  bare.name, note},
                 options.quick);
    }
    if (compareBus) {
        const Subject& laterWithout = subjects[firstWithoutBus];
        const Subject& bareWithout = subjects[firstWithoutBus + 1];
        const QString plain =
            QStringLiteral("%1 x %2, median of %3").arg(playerWidth).arg(playerHeight).arg(options.runs);
        PrintRow({QStringLiteral(
                      "Start-up without a session bus (not a goal), later start: exec to first drawing"),
                  QStringLiteral("ms"), Median(laterWithout.paintMs), Median(bareWithout.paintMs),
                  std::nullopt, bareWithout.name, plain},
                 options.quick);
        PrintRow(
            {QStringLiteral("What the session bus costs the program (later start, in a bus against without)"),
             QStringLiteral("ms"), Median(subjects[1].paintMs), Median(laterWithout.paintMs), std::nullopt,
             laterWithout.name, plain},
            options.quick);
        PrintRow({QStringLiteral("What the session bus costs the bare Qt window (in a bus against without)"),
                  QStringLiteral("ms"), Median(bare.paintMs), Median(bareWithout.paintMs), std::nullopt,
                  bareWithout.name, plain},
                 options.quick);
    }
    return 0;
}
