// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Clips as people have them (phone clips with a rotation, non-square pixels, odd and
// huge sizes, 10-bit, variable frame rate, several audio tracks), made with ffmpeg at
// test time and played in the real player window with the real engine on Qt's
// offscreen platform, whose screen is 800 x 600 (400 x 300 at a scale factor of 2):
// the program survives each one, the window fits the displayed picture and lies whole
// on the screen.

#include "book/config.h"
#include "controls/toolbutton.h"
#include "controls/twips.h"
#include "controls/videowindow.h"
#include "player/mediacontrols.h"
#include "player/movies.h"
#include "player/windowfit.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

constexpr int kLoadTimeoutMs = 20000;

// A picture whose four quarters have known colours: red, lime / blue, white.
const QString kQuarters =
    QStringLiteral("color=red:s=80x60[a];color=lime:s=80x60[b];color=blue:s=80x60[c];color=white:s=80x60[d];"
                   "[a][b]hstack[top];[c][d]hstack[bottom];[top][bottom]vstack");

// Turns the picture so that a player honouring the rotation tag shows it upright.
QString Unturn(int rotation)
{
    switch (rotation) {
    case 90: return QStringLiteral(",transpose=1");
    case 180: return QStringLiteral(",hflip,vflip");
    case 270: return QStringLiteral(",transpose=2");
    default: return {};
    }
}

bool Near(QRgb actual, QColor expected)
{
    return qAbs(qRed(actual) - expected.red()) < 60 && qAbs(qGreen(actual) - expected.green()) < 60 &&
           qAbs(qBlue(actual) - expected.blue()) < 60;
}

} // namespace

class RealClipsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void eachClipFitsUprightOnTheScreen_data();
    void eachClipFitsUprightOnTheScreen();
    void audioAfterVideoGoesBackToTheWidthWithoutPicture();
    void keySeeksLandWhereAskedBetweenKeyFrames();
    void theNarrowestWindowKeepsThePositionBarsTravel();
    void mediaControlsTitle_data();
    void mediaControlsTitle();

private:
    bool ffmpeg(const QStringList& arguments);
    QByteArray clip(const QString& name) const { return QFile::encodeName(clips_.filePath(name)); }
    // Waits until the player has fitted itself to its video window and centred itself.
    bool waitForFit();

    QTemporaryDir clips_;
    QString failure_;
    std::unique_ptr<TempProgramFolder> folder_;
    std::unique_ptr<RecordingMessageBoxes> boxes_;
    std::unique_ptr<ScriptedInstanceGuard> alone_;
    std::unique_ptr<movies> player_;
};

bool RealClipsTest::ffmpeg(const QStringList& arguments)
{
    return RunFfmpeg(arguments, &failure_);
}

void RealClipsTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        QSKIP("ffmpeg is not installed");
    }
    const auto at = [this](const QString& name) { return clips_.filePath(name); };
    const QString lavfi = QStringLiteral("lavfi");
    const QString x264 = QStringLiteral("libx264");
    for (const int rotation : {90, 180, 270}) {
        const QString plain = at(QStringLiteral("plain-%1.mp4").arg(rotation));
        QVERIFY2(ffmpeg({"-f", lavfi, "-i", kQuarters + Unturn(rotation) + ",format=yuv420p", "-t", "1", "-r",
                         "10", "-c:v", x264, plain}),
                 qPrintable(failure_));
        QVERIFY2(
            ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", QStringLiteral("rotate=%1").arg(rotation),
                    at(QStringLiteral("rotated-%1.mp4").arg(rotation))}),
            qPrintable(failure_));
    }
    // A phone held upright: stored landscape, tagged to turn, taller than the screen.
    QVERIFY2(ffmpeg({"-f", lavfi, "-i", "testsrc=s=854x480:r=10", "-t", "1", "-c:v", x264, "-pix_fmt",
                     "yuv420p", at("phone-plain.mp4")}),
             qPrintable(failure_));
    QVERIFY2(
        ffmpeg({"-i", at("phone-plain.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90", at("phone.mp4")}),
        qPrintable(failure_));
    const QList<QStringList> made{
        {"-f", lavfi, "-i", "testsrc=s=160x120:r=10,setsar=2", "-t", "1", "-c:v", x264, "-pix_fmt", "yuv420p",
         at("anamorphic.mp4")},
        {"-f", lavfi, "-i", "testsrc=s=321x241:r=10", "-t", "1", "-c:v", x264, "-pix_fmt", "yuv444p",
         at("odd.mp4")},
        {"-f", lavfi, "-i", "testsrc=s=320x240:r=10", "-t", "1", "-c:v", x264, "-pix_fmt", "yuv420p10le",
         at("ten-bit.mkv")},
        {"-f", lavfi, "-i", "testsrc=s=320x240:r=25,setpts='N/25/TB+if(gte(N,10),0.3,0)/TB'", "-t", "2",
         "-fps_mode", "vfr", "-c:v", x264, "-pix_fmt", "yuv420p", at("variable-rate.mkv")},
        {"-f", lavfi, "-i", "testsrc=s=480x854:r=10", "-t", "1", "-c:v", x264, "-pix_fmt", "yuv420p",
         at("portrait.mp4")},
        {"-f", lavfi, "-i", "testsrc=s=3840x2160:r=5", "-t", "1", "-c:v", x264, "-preset", "ultrafast",
         "-pix_fmt", "yuv420p", at("uhd.mp4")},
        {"-f",
         lavfi,
         "-i",
         "testsrc=s=320x240:r=10",
         "-f",
         lavfi,
         "-i",
         "sine=f=440",
         "-f",
         lavfi,
         "-i",
         "sine=f=660",
         "-map",
         "0",
         "-map",
         "1",
         "-map",
         "2",
         "-t",
         "1",
         "-c:v",
         x264,
         "-pix_fmt",
         "yuv420p",
         "-c:a",
         "libvorbis",
         at("two-audio-tracks.mkv")},
        // A key frame every 10 s, as broadcast recordings have them.
        {"-f",
         lavfi,
         "-i",
         "testsrc=s=160x120:r=25",
         "-t",
         "40",
         "-c:v",
         x264,
         "-preset",
         "ultrafast",
         "-g",
         "250",
         "-keyint_min",
         "250",
         "-sc_threshold",
         "0",
         "-pix_fmt",
         "yuv420p",
         "-f",
         "mpegts",
         at("sparse-keys.ts")},
        // Over an hour of a tiny picture: the play bar's longest time.
        {"-f", lavfi, "-i", "color=gray:s=32x24:r=1", "-t", "3700", "-c:v", x264, "-preset", "ultrafast",
         "-pix_fmt", "yuv420p", at("long.mkv")},
    };
    for (const QStringList& arguments : made) {
        QVERIFY2(ffmpeg(arguments), qPrintable(arguments.constLast() + QStringLiteral(": ") + failure_));
    }
    // Clips that carry a title of their own in their container.
    for (const char* titled : {"titled.mp4", "titled.mkv"}) {
        QVERIFY2(ffmpeg({"-i", at("odd.mp4"), "-c", "copy", "-metadata", "title=Test Card \u00b7 Zw\u00f6lf",
                         at(titled)}),
                 qPrintable(failure_));
    }
}

void RealClipsTest::init()
{
    folder_ = std::make_unique<TempProgramFolder>();
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    alone_ = std::make_unique<ScriptedInstanceGuard>(true);
    player_ = std::make_unique<movies>();
    QVERIFY(player_->load());
    player_->show();
    QVERIFY(QTest::qWaitForWindowExposed(player_.get()));
}

void RealClipsTest::cleanup()
{
    player_.reset();
    alone_.reset();
    boxes_.reset();
    folder_.reset();
}

bool RealClipsTest::waitForFit()
{
    const auto fitted = [this] {
        return player_->size() ==
               FittedWindowSize(player_->MCIWnd1()->size(), player_->CUAToolButton(1)->height());
    };
    return QTest::qWaitFor(fitted, 3000);
}

void RealClipsTest::eachClipFitsUprightOnTheScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("display");
    QTest::addColumn<bool>("quarters");
    QTest::newRow("rotated 90") << "rotated-90.mp4" << QSize(160, 120) << true;
    QTest::newRow("rotated 180") << "rotated-180.mp4" << QSize(160, 120) << true;
    QTest::newRow("rotated 270") << "rotated-270.mp4" << QSize(160, 120) << true;
    QTest::newRow("phone, upright and taller than the screen") << "phone.mp4" << QSize(480, 854) << false;
    QTest::newRow("non-square pixels") << "anamorphic.mp4" << QSize(320, 120) << false;
    QTest::newRow("odd size") << "odd.mp4" << QSize(321, 241) << false;
    QTest::newRow("10-bit") << "ten-bit.mkv" << QSize(320, 240) << false;
    QTest::newRow("variable frame rate") << "variable-rate.mkv" << QSize(320, 240) << false;
    QTest::newRow("portrait") << "portrait.mp4" << QSize(480, 854) << false;
    QTest::newRow("3840 x 2160") << "uhd.mp4" << QSize(3840, 2160) << false;
    QTest::newRow("several audio tracks") << "two-audio-tracks.mkv" << QSize(320, 240) << false;
}

void RealClipsTest::eachClipFitsUprightOnTheScreen()
{
    QFETCH(QString, name);
    QFETCH(QSize, display);
    QFETCH(bool, quarters);
    VideoWindow* video = player_->MCIWnd1();
    QSignalSpy loaded(video, &VideoWindow::fileLoaded);
    QSignalSpy painted(video, &VideoWindow::framePainted);
    video->setFileName(clip(name));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(video->frameSize(), display, kLoadTimeoutMs);
    QVERIFY(boxes_->shown.isEmpty());

    // The picture keeps the displayed aspect, to the pixel that rounding costs.
    const QSize shown = video->pictureSize();
    QVERIFY2(qAbs(shown.width() * display.height() - shown.height() * display.width()) <=
                 qMax(display.width(), display.height()),
             qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
    QVERIFY(shown.width() <= display.width() && shown.height() <= display.height());

    // The whole window lies on the screen, centred, and holds its whole tool row.
    QVERIFY(waitForFit());
    const QRect screen = player_->screen()->availableGeometry();
    QTRY_VERIFY_WITH_TIMEOUT(screen.contains(player_->frameGeometry()), 3000);
    QVERIFY(qAbs(player_->frameGeometry().center().x() - screen.center().x()) <= 1);
    for (int number = 1; number <= 6; ++number) {
        QVERIFY(player_->rect().contains(player_->CUAToolButton(number)->geometry()));
    }
    // A clip that the screen has room for is shown at its own size.
    const QSize room = LargestVideoWindow(screen.size(), {}, player_->CUAToolButton(1)->height()) -
                       QSize(0, video->playBarHeight());
    if (display.width() <= room.width() && display.height() <= room.height()) {
        QCOMPARE(shown, display);
    }

    if (quarters) {
        // The window is fitted as soon as the clip's size is known, which can be before its
        // first frame is decoded: the picture is looked at once that frame is in.
        const QColor expected[] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        const auto corner = [&](int i) {
            const QImage picture = video->picture();
            const int w = picture.width();
            const int h = picture.height();
            const QPoint corners[] = {
                {w / 5, h / 5}, {w * 4 / 5, h / 5}, {w / 5, h * 4 / 5}, {w * 4 / 5, h * 4 / 5}};
            return picture.isNull() ? QRgb() : picture.pixel(corners[i]);
        };
        QTRY_VERIFY_WITH_TIMEOUT(Near(corner(0), expected[0]), kLoadTimeoutMs);
        const QImage picture = video->picture();
        QCOMPARE(picture.size(), shown * picture.devicePixelRatio());
        for (int i = 0; i < 4; ++i) {
            const QRgb actual = corner(i);
            QVERIFY2(Near(actual, expected[i]),
                     qPrintable(QStringLiteral("corner %1 is %2, not %3")
                                    .arg(i)
                                    .arg(QColor(actual).name(), expected[i].name())));
        }
    }
}

void RealClipsTest::audioAfterVideoGoesBackToTheWidthWithoutPicture()
{
    VideoWindow* video = player_->MCIWnd1();
    QSignalSpy loaded(video, &VideoWindow::fileLoaded);
    video->setFileName(clip(QStringLiteral("uhd.mp4")));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QVERIFY(waitForFit());
    const int wide = player_->width();

    video->setFileName(QFile::encodeName(ClipPath(QStringLiteral("tone.ogg"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video->size(), QSize(VideoWindow::widthWithoutPicture(), video->playBarHeight()));
    QVERIFY(waitForFit());
    QVERIFY(player_->width() < wide);
    QVERIFY(boxes_->shown.isEmpty());
}

void RealClipsTest::keySeeksLandWhereAskedBetweenKeyFrames()
{
    VideoWindow* video = player_->MCIWnd1();
    QSignalSpy loaded(video, &VideoWindow::fileLoaded);
    QSignalSpy seeked(video, &VideoWindow::seeked);
    video->setFileName(clip(QStringLiteral("sparse-keys.ts")));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(player_.get(), Qt::Key_Right);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!seeked.isEmpty(), kLoadTimeoutMs);
    // The last seek's landing is told once all three have been made.
    QTest::qWait(500);
    QVERIFY2(qAbs(seeked.constLast().at(0).toDouble() - 15.0) < 0.05,
             qPrintable(QString::number(seeked.constLast().at(0).toDouble())));
    QCOMPARE(video->timeLabel()->text(), QStringLiteral("0:15 / 0:40"));
    QTest::keyClick(player_.get(), Qt::Key_Left);
    QVERIFY(seeked.wait(kLoadTimeoutMs));
    QCOMPARE(video->timeLabel()->text(), QStringLiteral("0:10 / 0:40"));

    // Opened where it was left, between key frames, as a kept place is: it starts there.
    seeked.clear();
    video->setFileName(clip(QStringLiteral("sparse-keys.ts")), 12.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QVERIFY(seeked.wait(kLoadTimeoutMs));
    QVERIFY2(qAbs(seeked.constLast().at(0).toDouble() - 12.0) < 0.05,
             qPrintable(QString::number(seeked.constLast().at(0).toDouble())));
    QCOMPARE(video->timeLabel()->text(), QStringLiteral("0:12 / 0:40"));
    QVERIFY(boxes_->shown.isEmpty());
}

void RealClipsTest::theNarrowestWindowKeepsThePositionBarsTravel()
{
    VideoWindow* video = player_->MCIWnd1();
    QSignalSpy loaded(video, &VideoWindow::fileLoaded);
    video->setFileName(clip(QStringLiteral("long.mkv")));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QVERIFY(waitForFit());
    // A picture narrower than the tool row: the video window is as narrow as it gets.
    QCOMPARE(video->width(), NarrowestVideoWindow(player_->CUAToolButton(5)->geometry().right() + 1));
    const QSlider* bar = video->positionBar();
    const int handle = bar->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, bar);
    QVERIFY2(bar->width() - handle >= 120, qPrintable(QString::number(bar->width() - handle)));
    // There the time gives way to the bar; with a little more room the elapsed time
    // shows alone, whole and beside the bar, and with room enough both times.
    QLabel* time = video->timeLabel();
    QVERIFY(!time->isVisible());
    video->setFilling(true);
    video->resize(video->width() + 80, video->height());
    QTRY_VERIFY(time->isVisible());
    QCOMPARE(time->text(), QStringLiteral("0:00:00"));
    QVERIFY(bar->width() - handle >= 120);
    QVERIFY(time->width() >= time->fontMetrics().horizontalAdvance(time->text()));
    QVERIFY(time->geometry().left() >= bar->geometry().right());
    QVERIFY(time->geometry().right() < video->menuButton()->geometry().left());
    video->resize(600, video->height());
    QCOMPARE(time->text(), QStringLiteral("0:00:00 / 1:01:40"));
}

void RealClipsTest::mediaControlsTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bookTitle");
    QTest::addColumn<QString>("title");
    const QString own = QStringLiteral("Test Card \u00b7 Zw\u00f6lf");
    QTest::newRow("the book's title") << "titled.mp4"
                                      << "Evening Film"
                                      << "Evening Film";
    QTest::newRow("the file's own title, MP4") << "titled.mp4" << QString() << own;
    QTest::newRow("the file's own title, Matroska") << "titled.mkv" << QString() << own;
    QTest::newRow("no title of its own") << "odd.mp4" << QString() << "odd.mp4";
    QTest::newRow("from the book, no title of its own") << "odd.mp4"
                                                        << "Odd One"
                                                        << "Odd One";
}

// What the desktop's media controls name the clip, played from the book or opened.
void RealClipsTest::mediaControlsTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, bookTitle);
    QFETCH(QString, title);
    VideoWindow* video = player_->MCIWnd1();
    // The clip before leaves no title behind.
    player_->openFile(clip(QStringLiteral("titled.mkv")));
    QTRY_VERIFY_WITH_TIMEOUT(video->duration() > 0.0, kLoadTimeoutMs);
    QSignalSpy loaded(video, &VideoWindow::fileLoaded);
    QVariantMap told;
    connect(video, &VideoWindow::fileLoaded, player_.get(),
            [this, &told] { told = player_->findChild<MediaControls*>()->metadata(); });
    if (bookTitle.isEmpty()) {
        player_->openFile(clip(name));
    } else {
        folder_->write(QStringLiteral("movies.txt"), bookTitle.toUtf8() + "\r\n" + clip(name) + "\r\n\r\n");
        player_->CUAToolButton(4)->click();
        config* book = player_->movieBook();
        book->List1()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        book->CUAToolButton(1)->click();
    }
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video->fileName(), clip(name));
    // Named so as soon as it is open.
    QCOMPARE(told.value(QStringLiteral("xesam:title")).toString(), title);
    QVERIFY(boxes_->shown.isEmpty());
}

QTEST_MAIN(RealClipsTest)
#include "test_realclips.moc"
