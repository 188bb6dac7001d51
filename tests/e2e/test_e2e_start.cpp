// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program, copied into a fresh folder and started on a private X server,
// driven from outside as a user would.

#include "controls/twips.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using namespace testing;

namespace {

// The player window's title is blank; the window system shows no text for it.
const QString kPlayerTitle = QStringLiteral(" ");

QPoint ButtonCentre(const QRect& client, int leftTwips)
{
    return client.topLeft() + QPoint(Twips(leftTwips) + Twips(360) / 2, Twips(120) + Twips(330) / 2);
}

int LineCount(const QByteArray& content)
{
    return static_cast<int>(content.count("\r\n"));
}

} // namespace

class StartJourneyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsShowsItsButtonsAndSavesOnExit();
    void secondCopyIsRefusedAndFirstGoesOn();
    void signalDuringAStartMessage_data();
    void signalDuringAStartMessage();

private:
    std::unique_ptr<XSession> x_;
    void click(QPoint where) const;
};

void StartJourneyTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
}

void StartJourneyTest::click(QPoint where) const
{
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(where.x()),
             QString::number(where.y()), QStringLiteral("click"), QStringLiteral("1")});
}

void StartJourneyTest::startsShowsItsButtonsAndSavesOnExit()
{
    InstalledCopy copy;
    QProcess flickbin;
    flickbin.setProcessEnvironment(x_->environment());
    flickbin.setWorkingDirectory(QDir::tempPath());
    flickbin.start(copy.executable(), {});
    QVERIFY(flickbin.waitForStarted());
    const QString window = x_->waitForWindow(kPlayerTitle);
    QVERIFY2(!window.isEmpty(), "the player window did not appear");
    QTest::qWait(700);
    const QRect client = x_->windowGeometry(window);
    QVERIFY(client.width() > Twips(3000));

    const QString shot = QDir(ArtifactsFolder()).filePath(QStringLiteral("player-window.png"));
    QVERIFY(x_->screenshot(shot, window));
    QImage image(shot);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), client.size());
    // Each of the six buttons shows a picture: its face is not plain panel grey.
    for (int left : {120, 600, 1080, 1560, 2040, 3000}) {
        const QPoint centre = ButtonCentre(QRect(QPoint(0, 0), client.size()), left);
        QSet<QRgb> colours;
        for (int dy = -6; dy <= 6; ++dy) {
            for (int dx = -6; dx <= 6; ++dx) {
                colours.insert(image.pixel(centre + QPoint(dx, dy)));
            }
        }
        QVERIFY2(colours.size() > 3, qPrintable(QStringLiteral("button at %1 twips").arg(left)));
    }
    QVERIFY(QFile::exists(copy.filePath(QStringLiteral("flickbin.fil"))));

    click(ButtonCentre(client, 1080));
    QVERIFY(flickbin.waitForFinished(10000));
    QCOMPARE(flickbin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(flickbin.exitCode(), 0);
    QFile settings(copy.filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray content = settings.readAll();
    QCOMPARE(LineCount(content), 32);
    QVERIFY(content.startsWith(".main\r\n"));
}

void StartJourneyTest::secondCopyIsRefusedAndFirstGoesOn()
{
    InstalledCopy copy;
    {
        QFile settings(copy.filePath(QStringLiteral("flickbin.fil")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(".main\r\nkept\r\n");
    }
    QProcess first;
    first.setProcessEnvironment(x_->environment());
    first.start(copy.executable(), {});
    QVERIFY(first.waitForStarted());
    const QString window = x_->waitForWindow(kPlayerTitle);
    QVERIFY(!window.isEmpty());

    QProcess second;
    second.setProcessEnvironment(x_->environment());
    second.start(copy.executable(), {});
    QVERIFY(second.waitForStarted());
    const QString message = x_->waitForWindow(QStringLiteral("Flickbin"));
    QVERIFY2(!message.isEmpty(), "the second copy showed no message");
    // Only the message is on the screen for the second copy: no second player window.
    QCOMPARE(x_->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QStringLiteral("^ $")})
                 .trimmed()
                 .count(QLatin1Char('\n')),
             0);
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), message});
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);

    QCOMPARE(first.state(), QProcess::Running);
    QFile settings(copy.filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), QByteArray(".main\r\nkept\r\n"));

    EndProcess(first, 5000);
}

void StartJourneyTest::signalDuringAStartMessage_data()
{
    QTest::addColumn<bool>("secondCopy");
    QTest::newRow("the one-copy message") << true;
    QTest::newRow("a settings file that is not used") << false;
}

// A signal that comes while a message of the start is up ends the program as the
// user's OK would: at once, no window shown, and the files as they were.
void StartJourneyTest::signalDuringAStartMessage()
{
    QFETCH(bool, secondCopy);
    InstalledCopy copy;
    const QString settingsPath = copy.filePath(QStringLiteral("flickbin.fil"));
    QProcess first;
    if (secondCopy) {
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(".main\r\nkept\r\n");
        settings.close();
        first.setProcessEnvironment(x_->environment());
        first.start(copy.executable(), {});
        QVERIFY(first.waitForStarted());
        QVERIFY(!x_->waitForWindow(kPlayerTitle).isEmpty());
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(settingsPath).constData(), 0600), 0);
    }
    QProcess starting;
    starting.setProcessEnvironment(x_->environment());
    starting.start(copy.executable(), {});
    QVERIFY(starting.waitForStarted());
    // Both come before the title is set: they carry the short one.
    const QString message = x_->waitForWindow(QStringLiteral("Flickbin"));
    QVERIFY2(!message.isEmpty(), "no message at the start");
    ::kill(static_cast<pid_t>(starting.processId()), SIGTERM);
    QVERIFY(starting.waitForFinished(5000));
    QCOMPARE(starting.exitStatus(), QProcess::NormalExit);
    QCOMPARE(starting.exitCode(), 0);
    QVERIFY(x_->waitForWindowGone(QStringLiteral("Flickbin")));
    QVERIFY(!QFile::exists(copy.filePath(QStringLiteral("movies.txt"))));
    QVERIFY(!QFile::exists(copy.filePath(QStringLiteral("flickbin.resume"))));
    if (secondCopy) {
        QFile settings(settingsPath);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), QByteArray(".main\r\nkept\r\n"));
        QCOMPARE(first.state(), QProcess::Running);
        EndProcess(first, 5000);
    } else {
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(settingsPath).constData(), &status), 0);
        QVERIFY(S_ISFIFO(status.st_mode));
    }
}

QTEST_GUILESS_MAIN(StartJourneyTest)
#include "test_e2e_start.moc"
