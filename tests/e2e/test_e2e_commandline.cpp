// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program started with a file on its command line, and a second start with a
// file handing it to the copy that runs, on a private X server.

#include "base/version.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace testing;

namespace {

// The player window's title is blank; the window system shows no text for it.
const QString kPlayerTitle = QStringLiteral(" ");
// A large screen, where a window left where it was first made lies far from the middle.
const QSize kScreen(1920, 1200);

} // namespace

class CommandLineJourneyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void playsTheFileGiven();
    void fileThatCannotBePlayedGetsTheVideoWindowsMessage_data();
    void fileThatCannotBePlayedGetsTheVideoWindowsMessage();
    void secondStartHandsItsFileToTheRunningCopy();

private:
    // Height of the player window's client area, 0 while it is not on the screen.
    int playerHeight() const;
    std::unique_ptr<XSession> x_;
};

void CommandLineJourneyTest::initTestCase()
{
    x_ = std::make_unique<XSession>(kScreen.width(), kScreen.height());
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
}

int CommandLineJourneyTest::playerHeight() const
{
    const QString window = x_->waitForWindow(kPlayerTitle, 1000);
    return window.isEmpty() ? 0 : x_->windowGeometry(window).height();
}

void CommandLineJourneyTest::playsTheFileGiven()
{
    InstalledCopy copy;
    // Given relative to the folder the program is started in.
    const QFileInfo clip(ClipPath(QStringLiteral("clip-320x240.mp4")));
    QProcess flickbin;
    flickbin.setProcessEnvironment(x_->environment());
    flickbin.setWorkingDirectory(clip.absolutePath());
    flickbin.start(copy.executable(), {clip.fileName()});
    QVERIFY(flickbin.waitForStarted());
    QVERIFY2(!x_->waitForWindow(kPlayerTitle, 20000).isEmpty(), "the player window did not appear");
    // The window fits itself to the clip: the picture's 240 lines, the play bar and the
    // tool row, where the window without a clip is 78 pixels high.
    QTRY_VERIFY_WITH_TIMEOUT(playerHeight() > 240, 30000);
    QVERIFY2(x_->waitForWindow(QStringLiteral("Flickbin " FLICKBIN_VERSION), 500).isEmpty(),
             "a message came up");
    EndProcess(flickbin, 10000);
}

void CommandLineJourneyTest::fileThatCannotBePlayedGetsTheVideoWindowsMessage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a video") << QByteArray("just some text, no video here\n");
}

void CommandLineJourneyTest::fileThatCannotBePlayedGetsTheVideoWindowsMessage()
{
    QFETCH(QByteArray, content);
    InstalledCopy copy;
    const QString file = copy.filePath(QStringLiteral("clip.mkv"));
    if (!content.isEmpty()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    QProcess flickbin;
    flickbin.setProcessEnvironment(x_->environment());
    flickbin.start(copy.executable(), {file});
    QVERIFY(flickbin.waitForStarted());
    const QString player = x_->waitForWindow(kPlayerTitle, 20000);
    QVERIFY2(!player.isEmpty(), "the player window did not appear");
    const QString message = x_->waitForWindow(QStringLiteral("Flickbin " FLICKBIN_VERSION), 30000);
    QVERIFY2(!message.isEmpty(), "no message for a file that cannot be played");
    QCOMPARE(flickbin.state(), QProcess::Running);
    // The message lies over the middle of the player, itself in the middle of the
    // screen, even when it comes before the player was ever placed. The centres differ
    // by no more than the frames' title bars.
    QTest::qWait(700);
    const QPoint playerCentre = x_->windowGeometry(player).center();
    const QPoint messageCentre = x_->windowGeometry(message).center();
    const QPoint screenCentre(kScreen.width() / 2, kScreen.height() / 2);
    QVERIFY2((messageCentre - playerCentre).manhattanLength() < 30,
             qPrintable(QStringLiteral("message at %1,%2, player at %3,%4")
                            .arg(messageCentre.x())
                            .arg(messageCentre.y())
                            .arg(playerCentre.x())
                            .arg(playerCentre.y())));
    QVERIFY((playerCentre - screenCentre).manhattanLength() < 30);
    EndProcess(flickbin, 10000);
}

void CommandLineJourneyTest::secondStartHandsItsFileToTheRunningCopy()
{
    InstalledCopy copy;
    QProcess first;
    first.setProcessEnvironment(x_->environment());
    first.start(copy.executable(), {});
    QVERIFY(first.waitForStarted());
    QVERIFY2(!x_->waitForWindow(kPlayerTitle, 20000).isEmpty(), "the player window did not appear");
    QVERIFY(playerHeight() < 240);

    QProcess second;
    second.setProcessEnvironment(x_->environment());
    second.start(copy.executable(), {ClipPath(QStringLiteral("clip-320x240.mp4"))});
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The running copy plays it: its window fits itself to the clip.
    QTRY_VERIFY_WITH_TIMEOUT(playerHeight() > 240, 30000);
    // The second start showed nothing: no refusal, no second player window.
    QVERIFY(x_->waitForWindow(QStringLiteral("Flickbin"), 500).isEmpty());
    QCOMPARE(x_->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^ $")})
                 .trimmed()
                 .count(QLatin1Char('\n')),
             0);

    // A second start without a file still meets the old refusal.
    QProcess third;
    third.setProcessEnvironment(x_->environment());
    third.start(copy.executable(), {});
    QVERIFY(third.waitForStarted());
    const QString message = x_->waitForWindow(QStringLiteral("Flickbin"), 20000);
    QVERIFY2(!message.isEmpty(), "the third start showed no refusal");
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), message});
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(third.waitForFinished(10000));
    QCOMPARE(third.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
    EndProcess(first, 10000);
}

QTEST_GUILESS_MAIN(CommandLineJourneyTest)
#include "test_e2e_commandline.moc"
