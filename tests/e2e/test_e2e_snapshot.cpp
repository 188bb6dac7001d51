// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// A picture of the moment with the real program on a private X server: S saves the
// frame shown as a PNG in the user's pictures folder, at the clip's displayed size
// (pixel aspect and rotation applied), without the play bar or the note on the picture,
// and never over a picture saved before.

#include "controls/twips.h"
#include "player/windowfit.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
constexpr int kButtonHeight = 22;
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

bool Near(QColor seen, QColor wanted)
{
    constexpr int kTolerance = 48;
    return qAbs(seen.red() - wanted.red()) <= kTolerance &&
           qAbs(seen.green() - wanted.green()) <= kTolerance &&
           qAbs(seen.blue() - wanted.blue()) <= kTolerance;
}

// Where a picture holds a colour other than the one wanted there, away from the edge
// between its left and right halves; empty when it holds none. Text drawn on it would show.
QString StrayPixel(const QImage& picture, const std::function<QColor(QPoint)>& wanted)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAbs(x - picture.width() / 2) <= 6) {
                continue;
            }
            if (!Near(picture.pixelColor(x, y), wanted({x, y}))) {
                return QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(picture.pixelColor(x, y).name());
            }
        }
    }
    return {};
}

} // namespace

class SnapshotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void aPictureOfTheClipAtItsShownSize();
    void anUprightPictureOfATurnedClip();

private:
    // Starts the program on the clip with the home and configuration folders here; the
    // clip is open once the window has the size of its picture.
    void start(const QString& clip, QSize picture);
    void key(const QString& keys) const;
    bool waitForFile(const QString& path) const;
    // The picture as the window shows it, pixel for pixel, as a screenshot has it.
    QImage shownPicture(QSize size, const QString& name) const;

    std::unique_ptr<XSession> x_;
    QTemporaryDir work_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
    QString home_;
    QString player_;
};

void SnapshotTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
    // Red on the left, blue on the right: 160 x 120 stored, its pixels twice as wide as
    // high, so shown 320 x 120.
    const QString halves = QStringLiteral("drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill");
    QString error;
    QVERIFY2(
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=160x120:r=10", "-t", "3", "-vf",
                   halves + QStringLiteral(",setsar=2/1"), "-pix_fmt", "yuv420p", work_.filePath("ep01.mkv")},
                  &error),
        qPrintable(error));
    // Four quarters (red, lime / blue, white) in a phone's clip that asks to be turned a
    // quarter: shown 240 x 320.
    QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i",
                        "color=red:s=160x120[a];color=lime:s=160x120[b];color=blue:s=160x120[c];"
                        "color=white:s=160x120[d];[a][b]hstack[top];[c][d]hstack[bottom];[top][bottom]vstack",
                        "-t", "3", "-r", "10", "-pix_fmt", "yuv420p", work_.filePath("phone-plain.mp4")},
                       &error),
             qPrintable(error));
    // The tag is only kept when the stream is copied.
    QVERIFY2(RunFfmpeg({"-i", work_.filePath("phone-plain.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                        work_.filePath("phone.mp4")},
                       &error),
             qPrintable(error));
}

void SnapshotTest::cleanup()
{
    if (flickbin_) {
        EndProcess(*flickbin_, 5000);
    }
    flickbin_.reset();
    copy_.reset();
}

void SnapshotTest::start(const QString& clip, QSize picture)
{
    copy_ = std::make_unique<InstalledCopy>();
    QProcessEnvironment environment = x_->environment();
    environment.insert(QStringLiteral("HOME"), home_);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work_.filePath(QStringLiteral("config")));
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(environment);
    flickbin_->start(copy_->executable(), {clip});
    QVERIFY(flickbin_->waitForStarted());
    player_ = x_->waitForWindow(kPlayerTitle, 20000);
    QVERIFY2(!player_.isEmpty(), "no player window");
    const QSize fitted =
        FittedWindowSize(QSize(picture.width(), picture.height() + Twips(345)), kButtonHeight);
    QElapsedTimer clock;
    clock.start();
    while (x_->windowGeometry(player_).size() != fitted && clock.elapsed() < 20000) {
        QThread::msleep(100);
    }
    QCOMPARE(x_->windowGeometry(player_).size(), fitted);
    QTest::qWait(700);
}

void SnapshotTest::key(const QString& keys) const
{
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), player_,
                                        QStringLiteral("key"), keys});
}

bool SnapshotTest::waitForFile(const QString& path) const
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < 10000) {
        QThread::msleep(100);
    }
    return QFile::exists(path);
}

QImage SnapshotTest::shownPicture(QSize size, const QString& name) const
{
    const QString path = QDir(ArtifactsFolder()).filePath(name);
    return x_->screenshot(path, player_) ? QImage(path).copy(QRect(QPoint(Twips(120), Twips(600)), size))
                                         : QImage();
}

void SnapshotTest::aPictureOfTheClipAtItsShownSize()
{
    home_ = work_.filePath(QStringLiteral("home-a"));
    QVERIFY(QDir().mkpath(home_));
    QVERIFY(QDir().mkpath(work_.filePath(QStringLiteral("config"))));
    QFile dirs(work_.filePath(QStringLiteral("config/user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    dirs.close();
    start(work_.filePath(QStringLiteral("ep01.mkv")), QSize(320, 120));
    if (QTest::currentTestFailed()) {
        return;
    }
    const QImage shown = shownPicture(QSize(320, 120), QStringLiteral("snapshot-1-shown.png"));
    const QString folder = home_ + QStringLiteral("/Bilder/Flickbin/");
    key(QStringLiteral("s"));
    QVERIFY2(waitForFile(folder + QStringLiteral("ep01 0-00-00.png")), "S saved no picture");
    // A second one, while the first one's note is on the picture, takes a name of its
    // own: the first stays as it was.
    const QByteArray first = [&] {
        QFile file(folder + QStringLiteral("ep01 0-00-00.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    key(QStringLiteral("shift+s"));
    QVERIFY2(waitForFile(folder + QStringLiteral("ep01 0-00-00 (2).png")),
             "the second picture was not saved");
    QFile again(folder + QStringLiteral("ep01 0-00-00.png"));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), first);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);

    for (const QString& name : {QStringLiteral("ep01 0-00-00.png"), QStringLiteral("ep01 0-00-00 (2).png")}) {
        const QImage picture(folder + name);
        QCOMPARE(picture.size(), QSize(320, 120));
        const QString stray = StrayPixel(picture, [](QPoint at) { return at.x() < 160 ? kRed : kBlue; });
        QVERIFY2(stray.isEmpty(), qPrintable(name + QStringLiteral(": ") + stray));
    }
    // The picture is the frame the window shows, pixel for pixel but for the rounding
    // of two conversions.
    QVERIFY(!shown.isNull());
    const QImage picture(folder + QStringLiteral("ep01 0-00-00.png"));
    for (const QPoint at : {QPoint(10, 10), QPoint(100, 60), QPoint(220, 100), QPoint(310, 110)}) {
        QVERIFY2(Near(picture.pixelColor(at), shown.pixelColor(at)),
                 qPrintable(QStringLiteral("%1,%2: saved %3, shown %4")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(picture.pixelColor(at).name(), shown.pixelColor(at).name())));
    }
}

void SnapshotTest::anUprightPictureOfATurnedClip()
{
    // No user-dirs.dirs: the pictures go to ~/Pictures.
    home_ = work_.filePath(QStringLiteral("home-b"));
    QVERIFY(QDir().mkpath(home_));
    QFile::remove(work_.filePath(QStringLiteral("config/user-dirs.dirs")));
    start(work_.filePath(QStringLiteral("phone.mp4")), QSize(240, 320));
    if (QTest::currentTestFailed()) {
        return;
    }
    const QImage shown = shownPicture(QSize(240, 320), QStringLiteral("snapshot-2-shown.png"));
    const QString path = home_ + QStringLiteral("/Pictures/Flickbin/phone 0-00-00.png");
    key(QStringLiteral("s"));
    QVERIFY2(waitForFile(path), "S saved no picture");
    const QImage picture(path);
    QCOMPARE(picture.size(), QSize(240, 320));
    // Each quarter holds the colour the window shows there, whichever way the tag turns
    // the clip; the four differ, so a picture turned the other way, or flipped, fails.
    QList<QColor> seen;
    for (const QPoint centre : {QPoint(60, 80), QPoint(180, 80), QPoint(60, 240), QPoint(180, 240)}) {
        const QColor want = shown.pixelColor(centre);
        QVERIFY2(!seen.contains(want), "the window shows two quarters alike");
        seen.append(want);
        for (int y = centre.y() - 70; y <= centre.y() + 70; y += 10) {
            for (int x = centre.x() - 50; x <= centre.x() + 50; x += 10) {
                QVERIFY2(Near(picture.pixelColor(x, y), want),
                         qPrintable(QStringLiteral("%1,%2: saved %3, shown %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(picture.pixelColor(x, y).name(), want.name())));
            }
        }
    }
    // The file is turned: it is not what the clip stores, red at the top left.
    QVERIFY(!Near(picture.pixelColor(60, 80), kRed));
}

QTEST_GUILESS_MAIN(SnapshotTest)
#include "test_e2e_snapshot.moc"
