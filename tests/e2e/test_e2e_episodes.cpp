// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// An evening of episodes with the real program on a private X server and session bus:
// N and P go to the next and previous file of the folder in natural order, the menu's
// toggle plays the next one when a clip ends, and the desktop's media controls go on
// as the keys do, telling the truth about what comes next.

#include "support/testsupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");

} // namespace

class EpisodesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void nextAndPreviousInTheFolder();
    void theNextPlaysAtTheEndWhenAsked();
    void chaptersAndAnswersOnThePicture();

private:
    QProcessEnvironment environment() const { return bus_->environment(x_->environment()); }
    QString playerctl(const QStringList& arguments) const;
    QString start(const QString& clip);
    void press(const QString& keys) const;
    // A boolean property of the player's media controls, as the desktop reads it.
    bool can(const char* property) const;
    QString episode(const char* name) const { return clips_.filePath(QString::fromLatin1(name)); }

    std::unique_ptr<XSession> x_;
    std::unique_ptr<SessionBus> bus_;
    QTemporaryDir clips_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
    QString window_;
};

void EpisodesTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
    bus_ = std::make_unique<SessionBus>();
    if (!bus_->isRunning()) {
        QSKIP("dbus-daemon is not installed");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("playerctl")).isEmpty()) {
        QSKIP("playerctl is not installed");
    }
    // ep10 after ep2, whatever the bytes say; the notes and the subtitle are no episodes.
    for (const char* name : {"ep1.mkv", "ep2.mkv", "ep10.mkv"}) {
        QString error;
        QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=10", "-t", "2", "-pix_fmt", "yuv420p",
                            episode(name)},
                           &error),
                 qPrintable(error));
    }
    for (const char* name : {"ep2.srt", "notes.txt"}) {
        QFile file(episode(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

void EpisodesTest::cleanup()
{
    if (flickbin_) {
        EndProcess(*flickbin_, 5000);
    }
    flickbin_.reset();
    copy_.reset();
}

QString EpisodesTest::playerctl(const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("playerctl"),
                  QStringList{QStringLiteral("-p"), QStringLiteral("flickbin")} + arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString EpisodesTest::start(const QString& clip)
{
    copy_ = std::make_unique<InstalledCopy>();
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(environment());
    flickbin_->start(copy_->executable(), {clip});
    if (!flickbin_->waitForStarted()) {
        return {};
    }
    window_ = x_->waitForWindow(kPlayerTitle, 20000);
    return window_;
}

bool EpisodesTest::can(const char* property) const
{
    QDBusConnection desktop = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("desktop"));
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.mpris.MediaPlayer2.flickbin"), QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QString::fromLatin1(property);
    const QDBusMessage reply = desktop.call(get, QDBus::Block, 5000);
    return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

void EpisodesTest::press(const QString& keys) const
{
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_,
                                        QStringLiteral("key"), keys});
}

void EpisodesTest::nextAndPreviousInTheFolder()
{
    QVERIFY(!start(episode("ep2.mkv")).isEmpty());
    const auto url = [this] { return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}); };
    const auto urlOf = [this](const char* name) { return QUrl::fromLocalFile(episode(name)).toString(); };
    QTRY_COMPARE_WITH_TIMEOUT(url(), urlOf("ep2.mkv"), 20000);
    // The desktop hears that there is a file on either side.
    QTRY_VERIFY_WITH_TIMEOUT(can("CanGoNext") && can("CanGoPrevious"), 10000);
    press(QStringLiteral("n"));
    QTRY_COMPARE_WITH_TIMEOUT(url(), urlOf("ep10.mkv"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!can("CanGoNext") && can("CanGoPrevious"), 10000);
    // There is nothing after the last one.
    QTest::qWait(500);
    press(QStringLiteral("n"));
    QTest::qWait(1000);
    QCOMPARE(url(), urlOf("ep10.mkv"));
    press(QStringLiteral("p"));
    QTRY_COMPARE_WITH_TIMEOUT(url(), urlOf("ep2.mkv"), 10000);
    // The media keys go on as the keys do.
    QTest::qWait(500);
    playerctl({QStringLiteral("previous")});
    QTRY_COMPARE_WITH_TIMEOUT(url(), urlOf("ep1.mkv"), 10000);
    QTest::qWait(500);
    playerctl({QStringLiteral("previous")});
    QTest::qWait(1000);
    QCOMPARE(url(), urlOf("ep1.mkv"));
}

void EpisodesTest::theNextPlaysAtTheEndWhenAsked()
{
    QVERIFY(!start(episode("ep1.mkv")).isEmpty());
    const auto url = [this] { return playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}); };
    QTRY_COMPARE_WITH_TIMEOUT(url(), QUrl::fromLocalFile(episode("ep1.mkv")).toString(), 20000);
    // Off at first: the end is the end.
    playerctl({QStringLiteral("play")});
    QTest::qWait(3500);
    QCOMPARE(url(), QUrl::fromLocalFile(episode("ep1.mkv")).toString());
    EndProcess(*flickbin_, 5000);

    // Turned on in the resume file as the menu's toggle keeps it, it plays ep2 after ep1.
    QFile resume(copy_->filePath(QStringLiteral("flickbin.resume")));
    QVERIFY(resume.open(QIODevice::WriteOnly));
    resume.write("flickbin resume 1\r\nvolume 1000\r\nmuted 0\r\nnext-at-end 1\r\n");
    resume.close();
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(environment());
    flickbin_->start(copy_->executable(), {episode("ep1.mkv")});
    QVERIFY(flickbin_->waitForStarted());
    window_ = x_->waitForWindow(kPlayerTitle, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(url(), QUrl::fromLocalFile(episode("ep1.mkv")).toString(), 20000);
    playerctl({QStringLiteral("play")});
    QTRY_COMPARE_WITH_TIMEOUT(url(), QUrl::fromLocalFile(episode("ep2.mkv")).toString(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("status")}), QStringLiteral("Playing"), 5000);
}

// A dark clip of three chapters: PgDn goes to the second one's start, and in full
// screen, with the play bar hidden, a key's answer is drawn on the picture.
void EpisodesTest::chaptersAndAnswersOnThePicture()
{
    const QString metadata = clips_.filePath(QStringLiteral("chapters.txt"));
    QFile file(metadata);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(";FFMETADATA1\n");
    for (const auto& [start, title] :
         {std::pair{0, "Opening"}, std::pair{4, "Middle"}, std::pair{8, "Close"}}) {
        file.write(QStringLiteral("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                       .arg(start * 1000)
                       .arg(start * 1000 + 4000)
                       .arg(QString::fromLatin1(title))
                       .toUtf8());
    }
    file.close();
    const QString clip = episode("chapters.mkv");
    QString error;
    QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "color=c=0x202020:s=320x240:r=10", "-i", metadata, "-map", "0",
                        "-map_chapters", "1", "-t", "12", "-g", "10", "-pix_fmt", "yuv420p", clip},
                       &error),
             qPrintable(error));
    QVERIFY(!start(clip).isEmpty());
    const auto position = [this] { return playerctl({QStringLiteral("position")}).toDouble(); };
    QTRY_COMPARE_WITH_TIMEOUT(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
                              QUrl::fromLocalFile(clip).toString(), 20000);
    press(QStringLiteral("Next"));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(position() - 4.0) < 0.3, 5000);
    press(QStringLiteral("Next"));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(position() - 8.0) < 0.3, 5000);
    press(QStringLiteral("Prior"));
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(position() - 4.0) < 0.3, 5000);

    press(QStringLiteral("f"));
    QTRY_COMPARE_WITH_TIMEOUT(x_->windowGeometry(window_), QRect(0, 0, 1280, 1024), 5000);
    // The upper half of the screen below the tool row is picture: only a note there is
    // bright.
    const auto brightAbove = [this](const char* name) {
        const QString path = QDir(ArtifactsFolder()).filePath(QString::fromLatin1(name));
        const QImage shot = x_->screenshot(path, window_) ? QImage(path) : QImage();
        int bright = 0;
        for (int y = 64; y < shot.height() / 2; ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                bright += qGray(shot.pixel(x, y)) > 200 ? 1 : 0;
            }
        }
        return bright;
    };
    // The chapter's note has gone by then.
    QTest::qWait(2500);
    QCOMPARE(brightAbove("episodes-1-quiet.png"), 0);
    press(QStringLiteral("Up"));
    QTRY_VERIFY_WITH_TIMEOUT(brightAbove("episodes-2-volume-note.png") > 100, 3000);
}

QTEST_GUILESS_MAIN(EpisodesTest)
#include "test_e2e_episodes.moc"
