// The help launcher: starts the document opener on the user guide once per quarter
// second, hidden, and goes away by itself.

#include "app/paths.h"
#include "player/hlp.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class HelpLauncherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsTheGuideOncePerLaunch();
    void failureToStartIsTold();
};

void HelpLauncherTest::startsTheGuideOncePerLaunch()
{
    testing::TempProgramFolder folder;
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
    QVERIFY(launcher->daemon()->isActive());
    QCOMPARE(launcher->daemon()->interval(), 250);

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

void HelpLauncherTest::failureToStartIsTold()
{
    testing::TempProgramFolder folder;
    testing::RecordingProgramStarter programs;
    programs.succeed = false;
    testing::RecordingMessageBoxes boxes;

    ShowHelpLauncher();
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.constFirst().kind, QStringLiteral("warning"));
    QVERIFY(boxes.shown.constFirst().text.contains(folder.filePath(QStringLiteral("movie.html"))));
    QVERIFY(boxes.shown.constFirst().text.contains(QStringLiteral("No such file or directory")));
    // It goes away as after a successful start.
    QTRY_VERIFY_WITH_TIMEOUT(hlp::openLauncher() == nullptr, 2000);
}

QTEST_MAIN(HelpLauncherTest)

#include "test_helplauncher.moc"
