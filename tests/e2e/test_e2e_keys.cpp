// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The player's keys on a private X server, typed from outside as a user types them:
// Space plays wherever the focus is, F fills the screen and Escape gives the window
// back, Enter and Return act on a focused tool button; in full screen a move of the
// pointer shows the bars again.

#include "base/version.h"
#include "controls/twips.h"
#include "player/windowfit.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
const QString kChooserTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION);
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr int kButtonHeight = 22;

} // namespace

class KeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void keysOfThePlayer();
    void aMoveOverThePictureShowsTheBars();

private:
    void click(const QString& window, QPoint client) const;
    void key(const QString& keys) const;
    QRect clientOf(const QString& window) const { return x_->windowGeometry(window); }
    bool waitForClient(const QString& window, const std::function<bool(QRect)>& test) const;
    QImage shot(const QString& window, const QString& name) const;
    // Waits up to the time for the test to hold, looking again and again.
    static bool waitFor(const std::function<bool()>& test, int timeoutMs);

    std::unique_ptr<XSession> x_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
};

void KeysTest::initTestCase()
{
    x_ = std::make_unique<XSession>(kScreenWidth, kScreenHeight);
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
}

void KeysTest::cleanup()
{
    if (flickbin_) {
        EndProcess(*flickbin_);
    }
    flickbin_.reset();
    copy_.reset();
}

void KeysTest::click(const QString& window, QPoint client) const
{
    x_->click(window, client);
}

void KeysTest::key(const QString& keys) const
{
    x_->key(keys);
}

bool KeysTest::waitForClient(const QString& window, const std::function<bool(QRect)>& test) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (test(clientOf(window))) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

bool KeysTest::waitFor(const std::function<bool()>& test, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (test()) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

QImage KeysTest::shot(const QString& window, const QString& name) const
{
    const QString path = QDir(ArtifactsFolder()).filePath(name);
    return x_->screenshot(path, window) ? QImage(path) : QImage();
}

void KeysTest::keysOfThePlayer()
{
    copy_ = std::make_unique<InstalledCopy>();
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(x_->environment());
    flickbin_->setWorkingDirectory(ClipPath(QString()));
    flickbin_->start(copy_->executable(), {});
    QVERIFY(flickbin_->waitForStarted());
    const QString player = x_->waitForWindow(kPlayerTitle);
    QVERIFY2(!player.isEmpty(), "no player window");

    // The open button keeps the focus once the clip is open.
    click(player, CentreOf({120, 120, 360, 330}));
    QVERIFY2(PickInChooser(*x_, QStringLiteral("clip-320x240.mp4")), "could not pick the clip");
    const QSize fitted = FittedWindowSize(QSize(320, 240 + Twips(345)), kButtonHeight);
    QVERIFY(waitForClient(player, [&](QRect client) { return client.size() == fitted; }));
    QTest::qWait(700);
    const QRect windowed = clientOf(player);

    // Space plays the clip; it no longer presses the open button.
    const QRect picture(Twips(120), Twips(600), 320, 240);
    const QImage before = shot(player, QStringLiteral("keys-1-opened.png"));
    key(QStringLiteral("space"));
    QTest::qWait(1500);
    QVERIFY2(!x_->isShown(kChooserTitle), "Space opened the chooser");
    const QImage playing = shot(player, QStringLiteral("keys-2-playing.png"));
    QVERIFY2(before.copy(picture) != playing.copy(picture), "the picture did not change");

    // F fills the screen; Escape gives the window back where it was, at its size.
    key(QStringLiteral("f"));
    QVERIFY2(waitForClient(player,
                           [](QRect client) { return client == QRect(0, 0, kScreenWidth, kScreenHeight); }),
             qPrintable(QStringLiteral("full screen is %1,%2 %3x%4")
                            .arg(clientOf(player).x())
                            .arg(clientOf(player).y())
                            .arg(clientOf(player).width())
                            .arg(clientOf(player).height())));
    QTest::qWait(1000);
    QCOMPARE(clientOf(player), QRect(0, 0, kScreenWidth, kScreenHeight));
    const QImage full = shot(player, QStringLiteral("keys-3-full-screen.png"));
    // The picture fills the screen at its aspect: 1280 x 960, black bands above and
    // below. The test pattern's colour band reaches from side to side.
    const int kBandRow = 32 + 960 * 200 / 240;
    const auto lit = [&full](int x, int y) { return qGray(full.pixel(x, y)) > 24; };
    QVERIFY2(!lit(kScreenWidth / 2, 8), "no band above the picture");
    QVERIFY2(lit(4, kBandRow) && lit(kScreenWidth - 5, kBandRow),
             "the picture does not reach the screen's sides");
    key(QStringLiteral("Escape"));
    QVERIFY2(waitForClient(player, [&](QRect client) { return client == windowed; }),
             qPrintable(QStringLiteral("back at %1,%2 %3x%4")
                            .arg(clientOf(player).x())
                            .arg(clientOf(player).y())
                            .arg(clientOf(player).width())
                            .arg(clientOf(player).height())));

    // Return on a focused tool button presses it: the colour button, then, three
    // buttons back in the keyboard order, the exit button.
    const QPoint panel(Twips(2700), Twips(285));
    click(player, CentreOf({3000, 120, 360, 330}));
    QTRY_COMPARE_WITH_TIMEOUT(shot(player, QStringLiteral("keys-4-colour.png")).pixelColor(panel),
                              QColor(192, 192, 192), 3000);
    key(QStringLiteral("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(shot(player, QStringLiteral("keys-5-colour.png")).pixelColor(panel),
                              QColor(128, 0, 0), 3000);
    QVERIFY(flickbin_->state() == QProcess::Running);
    key(QStringLiteral("shift+Tab"));
    key(QStringLiteral("shift+Tab"));
    key(QStringLiteral("shift+Tab"));
    key(QStringLiteral("Return"));
    QVERIFY2(flickbin_->waitForFinished(10000), "Return on the exit button did not quit");
    QCOMPARE(flickbin_->exitCode(), 0);
}

// In full screen the play bar, in the band below the picture, hides while the clip
// plays and the pointer rests, and shows again when the pointer moves over the picture,
// which has a window-system window of its own.
void KeysTest::aMoveOverThePictureShowsTheBars()
{
    QTemporaryDir folder;
    const QString clip = QDir(folder.path()).filePath(QStringLiteral("long.mkv"));
    QString error;
    if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=25", "-t", "30", "-pix_fmt", "yuv420p", clip},
                   &error)) {
        QSKIP("ffmpeg cannot make the clip");
    }
    copy_ = std::make_unique<InstalledCopy>();
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(x_->environment());
    flickbin_->start(copy_->executable(), {clip});
    QVERIFY(flickbin_->waitForStarted());
    const QString player = x_->waitForWindow(kPlayerTitle);
    QVERIFY2(!player.isEmpty(), "no player window");
    QTest::qWait(1000);
    key(QStringLiteral("space"));
    key(QStringLiteral("f"));
    QVERIFY(waitForClient(player,
                          [](QRect client) { return client == QRect(0, 0, kScreenWidth, kScreenHeight); }));
    // 1280 x 960 in the middle: the bar lies in the band below the picture.
    const QPoint onTheBar(kScreenWidth / 2 + 100, kScreenHeight - Twips(345) / 2);
    const auto barShown = [&] {
        const QImage screen = shot(player, QStringLiteral("keys-6-bar.png"));
        return !screen.isNull() && qGray(screen.pixel(onTheBar)) > 24;
    };
    QVERIFY2(waitFor([&] { return !barShown(); }, 8000), "the play bar did not hide while the clip played");
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("500")});
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("520")});
    QVERIFY2(waitFor(barShown, 4000), "a move over the picture did not show the play bar");
}

QTEST_GUILESS_MAIN(KeysTest)
#include "test_e2e_keys.moc"
