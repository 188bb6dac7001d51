// The real program on a private X server keeps where a clip was left and the volume
// when a signal ends it, and opens the clip there again at the next start.

#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");

} // namespace

class ResumeJourneyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void placeAndVolumeSurviveASignal();
    void linesItDoesNotUseAreKept();

private:
    // Starts the copy on the clip and waits until the window has fitted itself to it.
    bool startOn(QProcess& flickbin, const InstalledCopy& copy, const QString& clip) const;
    static bool endBySignal(QProcess& flickbin);
    std::unique_ptr<XSession> x_;
    QTemporaryDir clips_;
    QString clip_;
};

void ResumeJourneyTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        QSKIP("ffmpeg is not installed");
    }
    clip_ = clips_.filePath(QStringLiteral("half an hour + more.mkv"));
    QString error;
    QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=160x120:r=10", "-t", "30", "-g", "10", "-pix_fmt",
                        "yuv420p", clip_},
                       &error),
             qPrintable(error));
}

bool ResumeJourneyTest::startOn(QProcess& flickbin, const InstalledCopy& copy, const QString& clip) const
{
    flickbin.setProcessEnvironment(x_->environment());
    flickbin.start(copy.executable(), {clip});
    if (!flickbin.waitForStarted()) {
        return false;
    }
    const QString window = x_->waitForWindow(kPlayerTitle, 20000);
    if (window.isEmpty()) {
        return false;
    }
    // Fitted to the picture's 120 lines, the play bar and the tool row.
    if (!QTest::qWaitFor([&] { return x_->windowGeometry(window).height() > 150; }, 30000)) {
        return false;
    }
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return true;
}

bool ResumeJourneyTest::endBySignal(QProcess& flickbin)
{
    ::kill(static_cast<pid_t>(flickbin.processId()), SIGTERM);
    return flickbin.waitForFinished(10000) && flickbin.exitStatus() == QProcess::NormalExit &&
           flickbin.exitCode() == 0;
}

void ResumeJourneyTest::placeAndVolumeSurviveASignal()
{
    InstalledCopy copy;
    const QString resume = copy.filePath(QStringLiteral("flickbin.resume"));
    const QByteArray kept = "clip 10.000 " + QFile::encodeName(clip_).toPercentEncoding("/") + "\r\n";
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        // Ten seconds on, the volume a step down, muted.
        x_->key(QStringLiteral("Right"));
        x_->key(QStringLiteral("Right"));
        x_->key(QStringLiteral("Down"));
        x_->key(QStringLiteral("m"));
        QTest::qWait(300);
        QVERIFY(endBySignal(flickbin));
    }
    QFile file(resume);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    QCOMPARE(first, "flickbin resume 1\r\nvolume 900\r\nmuted 1\r\n" + kept);
    // The settings file keeps its 32 lines.
    QFile settings(copy.filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll().count("\r\n"), 32);

    // Started again on the clip, it opens at 10 s: ended at once, the place is the same.
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
    file.close();

    // Taken from there to its end, it is forgotten.
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        x_->key(QStringLiteral("shift+Right"));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("flickbin resume 1\r\nvolume 900\r\nmuted 1\r\n"));
}

void ResumeJourneyTest::linesItDoesNotUseAreKept()
{
    InstalledCopy copy;
    QFile file(copy.filePath(QStringLiteral("flickbin.resume")));
    const QByteArray name = QFile::encodeName(clip_).toPercentEncoding("/");
    // Lines of another version and notes, on past the part that is read, and there a
    // later line of the clip, which does not count while the clip's own line comes first.
    const QByteArray own = "flickbin resume 1\r\nvolume 900\r\nmuted 1\r\n";
    QByteArray rest = "subtitle-delay 0.5\r\n# my note\n";
    while (rest.size() < 300 * 1024) {
        rest += "# note " + QByteArray(70, 'n') + "\r\n";
    }
    const QByteArray later = "clip 20.000 " + name + "\r\n";
    rest += later + "# the end";
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(own + "clip 0.0001 /gone.mkv\r\n" + rest);
    file.close();
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        x_->key(QStringLiteral("Right"));
        x_->key(QStringLiteral("Right"));
        QTest::qWait(300);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), own + "clip 10.000 " + name + "\r\n" + rest);
    file.close();

    // Played to the end, the clip goes, and its later line with it: it would count now.
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        x_->key(QStringLiteral("shift+Right"));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), own + QByteArray(rest).replace(later, ""));
}

QTEST_GUILESS_MAIN(ResumeJourneyTest)
#include "test_e2e_resume.moc"
