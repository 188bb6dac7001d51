// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The help launcher: starts the document opener on the user guide once per quarter
// second, hidden, and goes away by itself; a guide or an opener that fails is told.

#include "base/paths.h"
#include "help/hlp.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class HelpLauncherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsTheGuideOncePerLaunch();
    void opensTheGuideOrTellsWhyNot_data();
    void opensTheGuideOrTellsWhyNot();
};

void HelpLauncherTest::startsTheGuideOncePerLaunch()
{
    testing::TempProgramFolder folder;
    folder.write(QStringLiteral("movie.html"), "<html></html>");
    testing::RecordingProgramStarter programs;
    testing::RecordingMessageBoxes boxes;

    QElapsedTimer clock;
    clock.start();
    ShowHelpLauncher();
    hlp* launcher = hlp::openLauncher();
    QVERIFY(launcher != nullptr);
    ShowHelpLauncher();
    QCOMPARE(programs.started.size(), 1);
    QCOMPARE(programs.started.constFirst(),
             (QStringList{QStringLiteral("xdg-open"), folder.filePath(QStringLiteral("movie.html"))}));

    // A hidden, borderless window in the screen's corner, on its way out.
    QVERIFY(!launcher->isVisible());
    QVERIFY(launcher->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(launcher->pos(), QPoint(0, 0));
    QVERIFY(launcher->windowTitle().isEmpty());
    const auto* daemon = launcher->findChild<QTimer*>(QStringLiteral("daemon"));
    QVERIFY(daemon != nullptr);
    QVERIFY(daemon->isActive());
    QCOMPARE(daemon->interval(), 250);

    const QPointer<hlp> watched = launcher;
    QTRY_VERIFY_WITH_TIMEOUT(hlp::openLauncher() == nullptr, 2000);
    QVERIFY(clock.elapsed() >= 240);
    QTRY_VERIFY(watched.isNull()); // closed windows are deleted
    QCOMPARE(programs.started.size(), 1);

    // Once it has gone, the next request starts the opener again.
    ShowHelpLauncher();
    QCOMPARE(programs.started.size(), 2);
    QVERIFY(boxes.shown.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(hlp::openLauncher() == nullptr, 2000);
}

// The real opener is started: a stand-in for it on PATH records its arguments and
// ends as told, so the table covers the outcomes that the desktop's one has.
void HelpLauncherTest::opensTheGuideOrTellsWhyNot_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("guideAt"); // where the guide is put, under the root
    QTest::addColumn<QString>("opener");  // the stand-in's last line; empty: none on PATH
    QTest::addColumn<bool>("started");    // the opener is given the guide
    QTest::addColumn<QString>("message"); // what the warning says after naming the guide

    const QString beside = QStringLiteral("lib/flickbin/movie.html");
    const QString shown = QStringLiteral("exit 0");
    QTest::newRow("portable: beside the executable") << false << beside << shown << true << QString();
    QTest::newRow("installed: in the data folder")
        << true << "share/flickbin/movie.html" << shown << true << QString();
    QTest::newRow("installed: only beside the executable")
        << true << beside << shown << false << "it cannot be read.\nNo such file or directory";
    QTest::newRow("no guide") << false << QString() << shown << false
                              << "it cannot be read.\nNo such file or directory";
    QTest::newRow("no opener") << false << beside << QString() << false
                               << "the program xdg-open could not be started.\n";
    QTest::newRow("no browser") << false << beside << "exit 3" << true
                                << "the program xdg-open found no program to show it in. Is a web "
                                   "browser installed?";
    QTest::newRow("opener fails") << false << beside << "exit 4" << true
                                  << "the program xdg-open could not open it (it ended with status 4).";
    QTest::newRow("opener crashes") << false << beside << "kill -SEGV $$" << true
                                    << "the program xdg-open stopped unexpectedly.";
}

void HelpLauncherTest::opensTheGuideOrTellsWhyNot()
{
    QFETCH(bool, installed);
    QFETCH(QString, guideAt);
    QFETCH(QString, opener);
    QFETCH(bool, started);
    QFETCH(QString, message);

    // The system-wide layout: lib/flickbin holds the executable, share/flickbin the guide.
    QTemporaryDir root;
    const QDir layout(root.path());
    QVERIFY(layout.mkpath(QStringLiteral("lib/flickbin")) &&
            layout.mkpath(QStringLiteral("share/flickbin")) && layout.mkpath(QStringLiteral("path")));
    testing::TempProgramFolder reset;
    SetProgramFolder(layout.filePath(QStringLiteral("lib/flickbin")));
    if (installed) {
        QFile marker(layout.filePath(QStringLiteral("lib/flickbin/") + InstalledMarkerName()));
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    if (!guideAt.isEmpty()) {
        QFile guide(layout.filePath(guideAt));
        QVERIFY(guide.open(QIODevice::WriteOnly));
    }
    const QString arguments = layout.filePath(QStringLiteral("arguments"));
    if (!opener.isEmpty()) {
        QFile script(layout.filePath(QStringLiteral("path/xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n%2\n").arg(arguments, opener).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(layout.filePath(QStringLiteral("path"))));
    testing::RecordingMessageBoxes boxes;

    ShowHelpLauncher();
    qputenv("PATH", oldPath);
    const QString guide = layout.filePath(installed ? QStringLiteral("share/flickbin/movie.html")
                                                    : QStringLiteral("lib/flickbin/movie.html"));
    if (started) {
        QTRY_VERIFY(QFile::exists(arguments));
        QFile given(arguments);
        QVERIFY(given.open(QIODevice::ReadOnly));
        QCOMPARE(given.readAll(), QFile::encodeName(guide) + '\n');
    } else {
        QVERIFY(!QFile::exists(arguments));
    }
    if (message.isEmpty()) {
        // The opener's outcome arrives from the event loop: give it the time to.
        QTest::qWait(300);
    } else {
        QTRY_COMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.constFirst().kind, QStringLiteral("warning"));
        const QString text = boxes.shown.constFirst().text;
        QVERIFY2(text.startsWith(QStringLiteral("The user guide %1 cannot be shown: %2").arg(guide, message)),
                 qPrintable(text));
    }
    // It goes away as after a plain start, and says nothing more.
    QTRY_VERIFY_WITH_TIMEOUT(hlp::openLauncher() == nullptr, 2000);
    QCOMPARE(boxes.shown.size(), message.isEmpty() ? 0 : 1);
}

QTEST_MAIN(HelpLauncherTest)

#include "test_helplauncher.moc"
