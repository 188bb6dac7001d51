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

QTEST_GUILESS_MAIN(EpisodesTest)
#include "test_e2e_episodes.moc"
