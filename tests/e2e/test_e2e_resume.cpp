// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program on a private X server keeps where a clip was left and the volume
// when a signal ends it, and opens the clip there again at the next start, with the
// subtitle delay and the audio track chosen for it; a resume file that cannot be
// written is told once, and costs nothing else.

#include "base/version.h"
#include "controls/twips.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
const QString kBoxTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION);
constexpr uid_t kOtherUser = 65534; // nobody

} // namespace

class ResumeJourneyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void placeAndVolumeSurviveASignal();
    void placeKeptAtAPauseAndWhenTheDisplayGoes();
    void resumeFileThatCannotBeWritten_data();
    void resumeFileThatCannotBeWritten();
    void linesItDoesNotUseAreKept();
    void aSubtitleDelayMovesTheSubtitleAndIsKept();
    void anAudioTrackIsKeptAcrossARestart();

private:
    // Starts the copy on the clip and waits until the window has fitted itself to it.
    bool startOn(QProcess& flickbin, const InstalledCopy& copy, const QString& clip) const
    {
        return startOn(*x_, flickbin, copy, clip);
    }
    static bool startOn(const XSession& x, QProcess& flickbin, const InstalledCopy& copy,
                        const QString& clip);
    static bool endBySignal(QProcess& flickbin);
    // The resume file of the copy, and what it holds now.
    static void writeResume(const InstalledCopy& copy, const QByteArray& content);
    static QByteArray readResume(const InstalledCopy& copy);
    // The pixels of the player window that are nearly white, as a subtitle is.
    int whitePixels(const QString& shotName) const;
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

bool ResumeJourneyTest::startOn(const XSession& x, QProcess& flickbin, const InstalledCopy& copy,
                                const QString& clip)
{
    flickbin.setProcessEnvironment(x.environment());
    flickbin.start(copy.executable(), {clip});
    if (!flickbin.waitForStarted()) {
        return false;
    }
    const QString window = x.waitForWindow(kPlayerTitle, 20000);
    if (window.isEmpty()) {
        return false;
    }
    // Fitted to the picture's 120 lines, the play bar and the tool row.
    if (!QTest::qWaitFor([&] { return x.windowGeometry(window).height() > 150; }, 30000)) {
        return false;
    }
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    return true;
}

bool ResumeJourneyTest::endBySignal(QProcess& flickbin)
{
    ::kill(static_cast<pid_t>(flickbin.processId()), SIGTERM);
    return flickbin.waitForFinished(10000) && flickbin.exitStatus() == QProcess::NormalExit &&
           flickbin.exitCode() == 0;
}

void ResumeJourneyTest::writeResume(const InstalledCopy& copy, const QByteArray& content)
{
    QFile file(copy.filePath(QStringLiteral("flickbin.resume")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
}

QByteArray ResumeJourneyTest::readResume(const InstalledCopy& copy)
{
    QFile file(copy.filePath(QStringLiteral("flickbin.resume")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int ResumeJourneyTest::whitePixels(const QString& shotName) const
{
    const QString path = QDir(ArtifactsFolder()).filePath(shotName);
    if (!x_->screenshot(path, x_->waitForWindow(kPlayerTitle, 1000))) {
        return -1;
    }
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            white += qRed(line[x]) > 200 && qGreen(line[x]) > 200 && qBlue(line[x]) > 200 ? 1 : 0;
        }
    }
    return white;
}

void ResumeJourneyTest::placeAndVolumeSurviveASignal()
{
    InstalledCopy copy;
    const QString resume = copy.filePath(QStringLiteral("flickbin.resume"));
    const QByteArray kept =
        "clip 10.000 length=30.000 " + QFile::encodeName(clip_).toPercentEncoding("/") + "\r\n";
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

    // Started again on the clip, it opens at 10 s; a look at its last picture (End) is
    // not an end: the place is the same.
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        x_->key(QStringLiteral("End"));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
    file.close();

    // The look went to the last picture: a step back from there is kept.
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        x_->key(QStringLiteral("End"));
        QTest::qWait(300);
        x_->key(QStringLiteral("Left"));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QVERIFY(lines.size() > 3 && lines.at(3).startsWith("clip "));
    const double left = lines.at(3).split(' ').value(1).toDouble();
    QVERIFY2(left > 24.0 && left < 25.5, lines.at(3).constData());

    // Taken from there to its end, its place goes: it is kept as watched, from the start.
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        x_->key(QStringLiteral("shift+Right"));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), "flickbin resume 1\r\nvolume 900\r\nmuted 1\r\nclip 0.000 watched=1 " +
                                 kept.sliced(kept.indexOf("length=")));
}

// A pause keeps the place at once; the display going away (the X connection broken,
// as at a logout) ends the program without closing its window, and the place is kept
// all the same.
void ResumeJourneyTest::placeKeptAtAPauseAndWhenTheDisplayGoes()
{
    InstalledCopy copy;
    QFile resume(copy.filePath(QStringLiteral("flickbin.resume")));
    const QByteArray clip = QFile::encodeName(clip_).toPercentEncoding("/");
    auto display = std::make_unique<XSession>();
    QProcess flickbin;
    QVERIFY(startOn(*display, flickbin, copy, clip_));
    display->key(QStringLiteral("Right"));
    display->key(QStringLiteral("space"));
    QTest::qWait(1500);
    display->key(QStringLiteral("space"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!resume.open(QIODevice::ReadOnly)) {
                return false;
            }
            const bool kept = resume.readAll().contains(" " + clip + "\r\n");
            resume.close();
            return kept;
        },
        5000));
    display->key(QStringLiteral("Right"));
    display->key(QStringLiteral("Right"));
    QTest::qWait(500);
    display.reset();
    QVERIFY(flickbin.waitForFinished(10000));
    QCOMPARE(flickbin.exitStatus(), QProcess::NormalExit);
    QVERIFY(resume.open(QIODevice::ReadOnly));
    const QByteArray kept = resume.readAll();
    // Played a second or so from 5 s, then two steps on.
    const QList<QByteArray> lines = kept.split('\n');
    QVERIFY2(lines.size() == 5 && lines.at(3).startsWith("clip 1") && lines.at(3).endsWith(" " + clip + "\r"),
             kept.constData());
    QVERIFY2(lines.at(3).split(' ').at(1).toDouble() > 15.0, kept.constData());
}

void ResumeJourneyTest::resumeFileThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to /dev/zero") << "zero";
    QTest::newRow("another user's link") << "other";
}

// The place cannot be kept: the user is told once, with the file and why, at the
// shutdown that tried; the program ends as it always does, its settings saved, and
// leaves nothing beside the files.
void ResumeJourneyTest::resumeFileThatCannotBeWritten()
{
    QFETCH(QString, kind);
    InstalledCopy copy;
    const QByteArray resume = QFile::encodeName(copy.filePath(QStringLiteral("flickbin.resume")));
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(resume.constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QCOMPARE(::mkdir(resume.constData(), 0700), 0);
    } else if (kind == QLatin1String("zero")) {
        QCOMPARE(::symlink("/dev/zero", resume.constData()), 0);
    } else {
        if (::geteuid() != 0) {
            QSKIP("only root can give a link to another user");
        }
        QFile::copy(clip_, copy.filePath(QStringLiteral("theirs")));
        QCOMPARE(::symlink("theirs", resume.constData()), 0);
        QCOMPARE(::lchown(resume.constData(), kOtherUser, kOtherUser), 0);
    }
    QProcess flickbin;
    QVERIFY(startOn(flickbin, copy, clip_));
    x_->key(QStringLiteral("Right"));
    x_->key(QStringLiteral("Down"));
    QTest::qWait(300);
    // Nothing to tell while the clip is being watched.
    QVERIFY(!x_->isShown(kBoxTitle));
    ::kill(static_cast<pid_t>(flickbin.processId()), SIGTERM);
    const QString box = x_->waitForWindow(kBoxTitle, 10000);
    QVERIFY2(!box.isEmpty(), "no message about the resume file");
    x_->screenshot(QDir(ArtifactsFolder()).filePath(QStringLiteral("resume-refused-%1.png").arg(kind)), box);
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), box});
    x_->key(QStringLiteral("Return"));
    QVERIFY(flickbin.waitForFinished(10000));
    QCOMPARE(flickbin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(flickbin.exitCode(), 0);
    // The settings were still saved, and nothing was left beside the files.
    QFile settings(copy.filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll().count("\r\n"), 32);
    const QStringList left =
        QDir(copy.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        QVERIFY2(!name.contains(QLatin1String("flickbin-save")), qPrintable(name));
    }
    struct stat status = {};
    QCOMPARE(::lstat(resume.constData(), &status), 0);
    QVERIFY(!S_ISREG(status.st_mode));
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
    // Its length, learned as it loaded, is kept with its place.
    QCOMPARE(file.readAll(), own + "clip 10.000 length=30.000 " + name + "\r\n" + rest);
    file.close();

    // Played to the end, the clip is kept as watched, from the start; its later line
    // stays, and still does not count while the clip's own line comes first.
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip_));
        x_->key(QStringLiteral("shift+Right"));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), own + "clip 0.000 watched=1 length=30.000 " + name + "\r\n" + rest);
}

// A subtitle due at 10 s, the clip left at 9.5 s: six presses of Z bring it on the
// paused picture, and the next start opens the clip there with the subtitle showing.
void ResumeJourneyTest::aSubtitleDelayMovesTheSubtitleAndIsKept()
{
    const QString clip = clips_.filePath(QStringLiteral("subtitled.mkv"));
    QString error;
    QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "color=c=black:s=320x240:r=10", "-t", "20", "-g", "10",
                        "-pix_fmt", "yuv420p", clip},
                       &error),
             qPrintable(error));
    QFile srt(clips_.filePath(QStringLiteral("subtitled.srt")));
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:10,000 --> 00:00:12,000\nWWWWWW WWWWWW\n");
    srt.close();
    InstalledCopy copy;
    const QByteArray name = QFile::encodeName(clip).toPercentEncoding("/");
    const QByteArray own = "flickbin resume 1\r\nvolume 1000\r\nmuted 0\r\n";
    writeResume(copy, own + "clip 9.500 " + name + "\r\n");
    int before = 0;
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip));
        QTest::qWait(1500);
        before = whitePixels(QStringLiteral("subtitle-on-time.png"));
        QVERIFY(before >= 0);
        for (int press = 0; press < 6; ++press) {
            x_->key(QStringLiteral("z"));
        }
        // Once the note on the picture has gone.
        QTest::qWait(2000);
        const int earlier = whitePixels(QStringLiteral("subtitle-earlier.png"));
        QVERIFY2(earlier > before + 100, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(earlier)));
        QVERIFY(endBySignal(flickbin));
    }
    QCOMPARE(readResume(copy), own + "clip 9.500 subtitle-delay=-0.600 length=20.000 " + name + "\r\n");
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip));
        QTest::qWait(2000);
        const int again = whitePixels(QStringLiteral("subtitle-earlier-again.png"));
        QVERIFY2(again > before + 100, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(again)));
        QVERIFY(endBySignal(flickbin));
    }
}

// The second audio track chosen in the play bar's menu is kept, left at the start as the
// clip is: it stays through a start that finds the track, and goes at one that does not.
void ResumeJourneyTest::anAudioTrackIsKeptAcrossARestart()
{
    const QString clip = clips_.filePath(QStringLiteral("two voices.mkv"));
    QString error;
    QVERIFY2(RunFfmpeg({"-f",   "lavfi",     "-i",       "testsrc=s=320x240:r=10",
                        "-f",   "lavfi",     "-i",       "sine=f=440",
                        "-f",   "lavfi",     "-i",       "sine=f=660",
                        "-map", "0",         "-map",     "1",
                        "-map", "2",         "-t",       "20",
                        "-g",   "10",        "-pix_fmt", "yuv420p",
                        "-c:a", "libvorbis", clip},
                       &error),
             qPrintable(error));
    InstalledCopy copy;
    const QByteArray name = QFile::encodeName(clip).toPercentEncoding("/");
    const QByteArray own = "flickbin resume 1\r\nvolume 1000\r\nmuted 0\r\n";
    const QByteArray chosen = own + "clip 0.000 audio=2 length=20.003 " + name + "\r\n";
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip));
        const QString window = x_->waitForWindow(kPlayerTitle, 1000);
        // The menu button at the play bar's right end, under the picture.
        const int bar = Twips(345);
        x_->click(window, QPoint(Twips(120) + 320 - bar / 2, Twips(600) + 240 + bar / 2));
        QTest::qWait(500);
        x_->key(QStringLiteral("a"));
        QTest::qWait(300);
        x_->key(QStringLiteral("Down"));
        x_->key(QStringLiteral("Return"));
        QTest::qWait(500);
        QVERIFY(endBySignal(flickbin));
    }
    QCOMPARE(readResume(copy), chosen);
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip));
        QTest::qWait(1000);
        QVERIFY(endBySignal(flickbin));
    }
    QCOMPARE(readResume(copy), chosen);
    writeResume(copy, own + "clip 0.000 audio=3 " + name + "\r\n");
    {
        QProcess flickbin;
        QVERIFY(startOn(flickbin, copy, clip));
        QTest::qWait(1000);
        QVERIFY(endBySignal(flickbin));
    }
    // The choice goes; the length stays.
    QCOMPARE(readResume(copy), own + "clip 0.000 length=20.003 " + name + "\r\n");
}

QTEST_GUILESS_MAIN(ResumeJourneyTest)
#include "test_e2e_resume.moc"
