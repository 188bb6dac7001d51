// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The video window with the real engine on small committed clips, on Qt's offscreen
// platform: frames are really decoded and rendered.

#include "base/globals.h"
#include "base/paths.h"
#include "controls/videowindow.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <cstdio>

using namespace testing;

namespace {

constexpr int kLoadTimeoutMs = 10000;

// Distinct colours in a sample of the picture: a black or empty picture has one.
int ColourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

// Pixels near white: subtitle text on a black clip.
int BrightPixels(const QImage& image)
{
    int bright = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            bright += qGray(image.pixel(x, y)) > 180 ? 1 : 0;
        }
    }
    return bright;
}

QStringList Names(const QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions()) {
        names.append(action->text());
    }
    return names;
}

QString Checked(const QMenu* menu)
{
    for (const QAction* action : menu->actions()) {
        if (action->isChecked()) {
            return action->text();
        }
    }
    return {};
}

QAction* Named(const QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == name) {
            return action;
        }
    }
    return nullptr;
}

const QByteArray kSubtitle = "1\n00:00:00,000 --> 00:01:00,000\nWWWWWW WWWWWW\n";

} // namespace

class VideoWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void opensPausedAtTheClipsSize();
    void followsAnotherFrameSize();
    void playPlaysAndStopStops();
    void theScreenShowsTheFrameAndNothingBeside_data();
    void theScreenShowsTheFrameAndNothingBeside();
    void zoomChangesTheSize();
    void aPausedPictureIsNeverLeftBlank();
    void audioOnlyShowsThePlayBarAlone();
    void badFilesReportAndStayUsable_data();
    void badFilesReportAndStayUsable();
    void failureNamesTheFileAsTheOwnerShowsNames();
    void theFileAskedForLastOwnsTheOutcome();
    void anotherFileOpensPausedWithPlayShown();
    void positionBarJumpsToAClickAndSteps();
    void limitsHoldThePictureAndTheWidth();
    void engineMessagesGoToTheirCategoryWhenAskedFor();
    void aNameThatIsNotUtf8Plays();
    void aSubtitleFileBesideTheClipIsShown();
    void tracksAreListedAndChosenInTheMenu();
    void choicesGivenBackWhereTheFileHasThem();
    void theSubtitleSizeScalesTheSubtitles();
    void chaptersAreListedAndStepped();
    void aNoteIsDrawnOnThePictureForAMoment();
    void framesStepWhilePaused();
    void aSubtitleDelayMovesItsAppearance();
    void theEndReadsTheLengthAndPlayStartsOverOnlyThere();
    void theLastPictureIsALookNotTheEnd();

private:
    // Makes a clip in the test's folder with ffmpeg; its name's bytes.
    QByteArray makeClip(const QString& name, const QStringList& arguments);

    std::unique_ptr<TempProgramFolder> folder_;
    std::unique_ptr<RecordingMessageBoxes> boxes_;
    std::unique_ptr<QWidget> window_;
    VideoWindow* video_ = nullptr;
};

QByteArray VideoWindowTest::makeClip(const QString& name, const QStringList& arguments)
{
    QString error;
    const QString path = folder_->filePath(name);
    if (!RunFfmpeg(arguments + QStringList{path}, &error)) {
        qWarning("ffmpeg: %s", qPrintable(error));
        return {};
    }
    return QFile::encodeName(path);
}

void VideoWindowTest::init()
{
    folder_ = std::make_unique<TempProgramFolder>();
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    video_ = new VideoWindow(window_.get());
    video_->setNotice(
        [](QWidget* parent, const QString& text) { Messages().warning(parent, gMessageCaption, text); });
    video_->move(8, 40);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void VideoWindowTest::cleanup()
{
    window_.reset();
    boxes_.reset();
    folder_.reset();
}

void VideoWindowTest::opensPausedAtTheClipsSize()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    const int bar = video_->playBarHeight();
    QCOMPARE(video_->size(), QSize(217, 23));

    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(loaded.at(0).at(0).toSize(), QSize(320, 240));
    QCOMPARE(video_->size(), QSize(320, 240 + bar));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    QVERIFY(ColourCount(video_->picture()) > 4);
    QVERIFY(!video_->isPlaying());
    QVERIFY(video_->playButton()->isEnabled());

    // Paused means paused: the position does not move on its own.
    QTest::qWait(600);
    QCOMPARE(video_->positionBar()->value(), 0);
    QVERIFY(boxes_->shown.isEmpty());
}

void VideoWindowTest::followsAnotherFrameSize()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->size(), QSize(176, 144 + video_->playBarHeight()));
    QCOMPARE(video_->fileName(), QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))));
}

void VideoWindowTest::playPlaysAndStopStops()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    const QImage first = video_->picture().copy();

    QTest::mouseClick(video_->playButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(video_->isPlaying(), kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(video_->positionBar()->value() >= 500, kLoadTimeoutMs);
    QVERIFY(video_->picture() != first);

    QTest::mouseClick(video_->playButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!video_->isPlaying(), kLoadTimeoutMs);
    const int stoppedAt = video_->positionBar()->value();
    QTest::qWait(700);
    QCOMPARE(video_->positionBar()->value(), stoppedAt);
}

// Frames go to the screen straight from the engine: the screen shows the frame, and what
// lies beside the picture, or over it, is left as it was.
void VideoWindowTest::theScreenShowsTheFrameAndNothingBeside_data()
{
    QTest::addColumn<bool>("covered");
    QTest::newRow("whole") << false;
    QTest::newRow("partly covered") << true;
}

void VideoWindowTest::theScreenShowsTheFrameAndNothingBeside()
{
    QFETCH(bool, covered);
    const QColor margin(200, 0, 200);
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, margin);
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    const QRect picture(video_->pos(), QSize(320, 240));
    const QColor coverColour(0, 200, 0);
    const QRect coverRect(picture.topLeft() + QPoint(160, 120), picture.bottomRight());
    if (covered) {
        auto* cover = new QWidget(window_.get());
        QPalette green = cover->palette();
        green.setColor(QPalette::Window, coverColour);
        cover->setPalette(green);
        cover->setAutoFillBackground(true);
        cover->setGeometry(coverRect);
        cover->show();
    }

    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->positionBar()->value() >= 400, kLoadTimeoutMs);
    video_->pause();
    QTRY_VERIFY_WITH_TIMEOUT(!video_->isPlaying(), kLoadTimeoutMs);
    QTest::qWait(200);

    const QImage screen =
        window_->screen()->grabWindow(window_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    QImage frame = video_->picture().convertToFormat(QImage::Format_RGB32);
    QVERIFY(ColourCount(frame) > 4);
    const QRect shown = covered ? QRect(picture.topLeft(), QSize(160, 120)) : picture;
    QCOMPARE(DifferentPixels(screen.copy(shown), frame.copy(shown.translated(-picture.topLeft()))), 0);
    // The margin left of the picture, right of it, and on the row below its last.
    const std::pair<QRect, QColor> beside[] = {
        {QRect(0, picture.top(), picture.left(), picture.height() + 1), margin},
        {QRect(picture.right() + 1, picture.top(), window_->width() - picture.right() - 1, picture.height()),
         margin},
        {covered ? coverRect : QRect(), coverColour}};
    for (const auto& [band, colour] : beside) {
        if (band.isEmpty()) {
            continue;
        }
        const QImage pixels = screen.copy(band);
        QImage expected(pixels.size(), QImage::Format_RGB32);
        expected.fill(colour);
        QCOMPARE(DifferentPixels(pixels, expected), 0);
    }
}

void VideoWindowTest::zoomChangesTheSize()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    const int bar = video_->playBarHeight();
    video_->setZoom(200);
    QCOMPARE(video_->size(), QSize(352, 288 + bar));
    video_->setZoom(50);
    QCOMPARE(video_->size(), QSize(88, 72 + bar));
    video_->setZoom(100);
    QCOMPARE(video_->size(), QSize(176, 144 + bar));
}

// Paused, nothing but the window itself renders again: every change of the picture's
// size must leave a picture behind.
void VideoWindowTest::aPausedPictureIsNeverLeftBlank()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    // A busy GUI thread: the first frame comes before the clip's size is known, while the
    // picture area is still hidden.
    QThread::msleep(400);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    QVERIFY(!video_->picture().isNull());

    // Filling, the owner keeps the size; a zoom changes only the picture's shape.
    video_->setFilling(true);
    video_->setGeometry(0, 0, 700, 500);
    QTRY_VERIFY_WITH_TIMEOUT(!video_->picture().isNull(), kLoadTimeoutMs);
    video_->setZoom(200);
    QTRY_VERIFY_WITH_TIMEOUT(!video_->picture().isNull(), kLoadTimeoutMs);
    QVERIFY(!video_->isPlaying());
}

void VideoWindowTest::audioOnlyShowsThePlayBarAlone()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("tone.ogg"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->height(), video_->playBarHeight());
    QVERIFY(video_->frameSize().isEmpty());
    QVERIFY(video_->playButton()->isEnabled());
}

void VideoWindowTest::badFilesReportAndStayUsable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << "missing.mp4" << QByteArray();
    QTest::newRow("empty") << "empty.mp4" << QByteArray("");
    QTest::newRow("not a media file")
        << "notes.avi" << QByteArray("These are not the pictures you are looking for.\n");
    QTest::newRow("folder") << "folder" << QByteArray();
    QFile clip(ClipPath(QStringLiteral("clip-320x240.mp4")));
    QByteArray truncated;
    if (clip.open(QIODevice::ReadOnly)) {
        truncated = clip.read(600);
    }
    QTest::newRow("truncated") << "truncated.mp4" << truncated;
}

void VideoWindowTest::badFilesReportAndStayUsable()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    const QString path = folder_->filePath(name);
    if (name == QLatin1String("folder")) {
        QDir(folder_->path()).mkdir(name);
    } else if (!content.isNull()) {
        folder_->write(name, content);
    }
    QSignalSpy failed(video_, &VideoWindow::failed);
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(path));
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), kLoadTimeoutMs);
    QVERIFY(loaded.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->shown.size(), 1, kLoadTimeoutMs);
    QCOMPARE(boxes_->shown.at(0).caption, gMessageCaption);
    QVERIFY2(boxes_->shown.at(0).text.contains(path), qPrintable(boxes_->shown.at(0).text));
    QVERIFY(!video_->playButton()->isEnabled());

    // The control goes on to play the next file.
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->frameSize(), QSize(176, 144));
    QCOMPARE(boxes_->shown.size(), 1);
}

void VideoWindowTest::failureNamesTheFileAsTheOwnerShowsNames()
{
    // A Latin-1 name from an old archive: the message shows it as every list does.
    video_->setShownName(DisplayName);
    const QByteArray name = QFile::encodeName(folder_->path()) + "/caf\xe9.avi";
    QFile file(QFile::decodeName(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    video_->setFileName(name);
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->shown.size(), 1, kLoadTimeoutMs);
    QVERIFY2(boxes_->shown.at(0).text.contains(QStringLiteral("caf\u00e9.avi")),
             qPrintable(boxes_->shown.at(0).text));
}

// Two files asked for before the engine's answer about the first has been handled:
// only the second's outcome reaches the window, whichever of the two fails. The GUI
// thread is held while the engine gets on with the first file, so that its answer is
// waiting in the queue when the second is asked for, as on a busy machine.
void VideoWindowTest::theFileAskedForLastOwnsTheOutcome()
{
    const auto holdTheGuiThread = [] { QThread::msleep(400); };
    folder_->write(QStringLiteral("notes.avi"), QByteArray(4096, 'x'));
    const QByteArray bad = QFile::encodeName(folder_->filePath(QStringLiteral("notes.avi")));
    const QByteArray big = QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4")));
    const QByteArray small = QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv")));
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy failed(video_, &VideoWindow::failed);

    video_->setFileName(bad);
    holdTheGuiThread();
    video_->setFileName(small);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTest::qWait(300);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(video_->frameSize(), QSize(176, 144));
    QVERIFY(failed.isEmpty());
    QVERIFY(boxes_->shown.isEmpty());

    // The other way round: a load of the earlier file neither resizes the window nor
    // hides the later file's failure.
    loaded.clear();
    video_->setFileName(big);
    holdTheGuiThread();
    video_->setFileName(bad);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, kLoadTimeoutMs);
    QTest::qWait(300);
    QVERIFY(loaded.isEmpty());
    QVERIFY(video_->frameSize().isEmpty());
    QCOMPARE(video_->height(), video_->playBarHeight());
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->shown.size(), 1, kLoadTimeoutMs);
    QVERIFY(boxes_->shown.at(0).text.contains(QStringLiteral("notes.avi")));

    // Between two clips the window keeps the first one's size until the second's is known.
    QList<QSize> sizes;
    video_->setFileName(big);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    struct SizeWatch : QObject
    {
        QList<QSize>* sizes;
        SizeWatch(QObject* parent, QList<QSize>* seen)
            : QObject(parent)
            , sizes(seen)
        {
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                sizes->append(static_cast<QWidget*>(watched)->size());
            }
            return false;
        }
    };
    video_->installEventFilter(new SizeWatch(video_, &sizes));
    video_->setFileName(small);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(sizes, QList<QSize>{QSize(176, 144 + video_->playBarHeight())});
}

void VideoWindowTest::anotherFileOpensPausedWithPlayShown()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->isPlaying(), kLoadTimeoutMs);
    QCOMPARE(video_->playButton()->toolTip(), QStringLiteral("Stop"));
    const QImage stopPicture = video_->playButton()->icon().pixmap(16, 16).toImage();

    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTest::qWait(300);
    QVERIFY(!video_->isPlaying());
    QCOMPARE(video_->playButton()->toolTip(), QStringLiteral("Play"));
    QCOMPARE(video_->playButton()->accessibleName(), QStringLiteral("Play"));
    QVERIFY(video_->playButton()->icon().pixmap(16, 16).toImage() != stopPicture);
    const int position = video_->positionBar()->value();
    QTest::qWait(600);
    QCOMPARE(video_->positionBar()->value(), position);
}

void VideoWindowTest::positionBarJumpsToAClickAndSteps()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QSlider* bar = video_->positionBar();
    QTRY_VERIFY(bar->isEnabled());
    const int length = bar->maximum();
    QVERIFY(length >= 4000);

    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    QVERIFY2(qAbs(bar->value() - length / 2) < length / 8, qPrintable(QString::number(bar->value())));
    // The engine is told: the position it reports follows the click.
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(bar->value() - length / 2) < length / 8, kLoadTimeoutMs);

    bar->setFocus();
    bar->setValue(0);
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(bar->value(), 5000);
    QTest::keyClick(bar, Qt::Key_Left);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(bar, Qt::Key_PageUp);
    QCOMPARE(bar->value(), qMin(length, 30000));
}

void VideoWindowTest::limitsHoldThePictureAndTheWidth()
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    const int bar = video_->playBarHeight();
    video_->setSizeLimits(250, QSize(400, 150 + bar));
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-320x240.mp4"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    // Scaled down with its aspect to the height, and widened to the minimum.
    QCOMPARE(video_->pictureSize(), QSize(200, 150));
    QCOMPARE(video_->size(), QSize(250, 150 + bar));
    // Zoom is held by the same limits.
    video_->setZoom(200);
    QCOMPARE(video_->pictureSize(), QSize(200, 150));
    video_->setZoom(100);

    // Filling a size of the clip's own shape, the picture fills it to the pixel, however
    // the limits rounded the fitted picture (317 x 237 here).
    video_->setSizeLimits(0, QSize(317, 1000));
    video_->setFilling(true);
    video_->setGeometry(0, 0, 640, 480);
    QTRY_COMPARE_WITH_TIMEOUT(video_->picture().size(), QSize(640, 480), kLoadTimeoutMs);
    video_->setFilling(false);

    // No picture: back to the width without one, whatever was shown before.
    video_->setSizeLimits(0, QSize());
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("tone.ogg"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->size(), QSize(VideoWindow::widthWithoutPicture(), bar));
}

// Latin-1 names from old archives and FAT media: the bytes are opened as they are.
void VideoWindowTest::aNameThatIsNotUtf8Plays()
{
    const QByteArray name = QFile::encodeName(folder_->path()) + "/caf\xe9.mkv";
    QFile source(ClipPath(QStringLiteral("clip-176x144.mkv")));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray content = source.readAll();
    FILE* copy = std::fopen(name.constData(), "wb");
    QVERIFY(copy != nullptr);
    QCOMPARE(std::fwrite(content.constData(), 1, static_cast<std::size_t>(content.size()), copy),
             static_cast<std::size_t>(content.size()));
    std::fclose(copy);

    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(name);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->frameSize(), QSize(176, 144));
    QCOMPARE(video_->fileName(), name);
    QVERIFY(boxes_->shown.isEmpty());
}

void VideoWindowTest::aSubtitleFileBesideTheClipIsShown()
{
    const QByteArray clip =
        makeClip(QStringLiteral("film.mkv"), {"-f", "lavfi", "-i", "color=black:s=320x240:r=10", "-t", "2",
                                              "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    QVERIFY(!clip.isEmpty());
    folder_->write(QStringLiteral("film.srt"), kSubtitle);
    // Neither another clip's subtitles, nor a folder or another kind of file of its name.
    folder_->write(QStringLiteral("other.srt"), kSubtitle);
    folder_->write(QStringLiteral("film.txt"), kSubtitle);
    QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("film.ass")));
    QCOMPARE(SubtitleFilesBeside(clip), QList<QByteArray>{QFile::encodeName(folder_->filePath("film.srt"))});

    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    video_->setFileName(clip);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    // Shown without being asked for, in the picture that is rendered.
    QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(video_->picture()) > 50, kLoadTimeoutMs);
    QCOMPARE(Checked(video_->subtitlesMenu()), QStringLiteral("film.srt"));

    // Off takes it away at once, paused as it is.
    Named(video_->subtitlesMenu(), QStringLiteral("Off"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(BrightPixels(video_->picture()), 0, kLoadTimeoutMs);
    // The engine tells the choice, and the menu shows what it told.
    QTRY_VERIFY_WITH_TIMEOUT(!video_->tracks().subtitles.constFirst().selected, kLoadTimeoutMs);
    QCOMPARE(Checked(video_->subtitlesMenu()), QStringLiteral("Off"));
    QVERIFY(boxes_->shown.isEmpty());
}

// Paused, a step goes one frame on or back; playing, it does nothing.
void VideoWindowTest::framesStepWhilePaused()
{
    const QByteArray clip =
        makeClip(QStringLiteral("steps.mkv"),
                 {"-f", "lavfi", "-i", "testsrc=s=160x120:r=10", "-t", "3", "-pix_fmt", "yuv420p"});
    if (clip.isEmpty()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(clip);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QSignalSpy seeked(video_, &VideoWindow::seeked);
    video_->seekTo(1.0);
    QVERIFY(seeked.wait(kLoadTimeoutMs));
    QCOMPARE(qRound(video_->position() * 10), 10);
    video_->stepFrame(1);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(video_->position() * 10), 11, kLoadTimeoutMs);
    video_->stepFrame(1);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(video_->position() * 10), 12, kLoadTimeoutMs);
    video_->stepFrame(-1);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(video_->position() * 10), 11, kLoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!video_->isPlaying(), kLoadTimeoutMs);
}

// A subtitle due at 1 s shows at 0.5 s once the subtitles run 0.6 s earlier; the next
// file starts on time again.
void VideoWindowTest::aSubtitleDelayMovesItsAppearance()
{
    const QByteArray clip =
        makeClip(QStringLiteral("late.mkv"),
                 {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=10", "-t", "4", "-pix_fmt", "yuv420p"});
    if (clip.isEmpty()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    folder_->write(QStringLiteral("late.srt"), "1\n00:00:01,000 --> 00:00:03,000\nWWWWWW WWWWWW\n");
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(clip, 0.5);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!video_->picture().isNull(), kLoadTimeoutMs);
    QTest::qWait(300);
    QCOMPARE(BrightPixels(video_->picture()), 0);
    video_->stepDelays(-6, 0);
    QCOMPARE(video_->subtitleDelay(), -0.6);
    QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(video_->picture()) > 50, kLoadTimeoutMs);
    // Back on time, it goes again.
    video_->stepDelays(6, 0);
    QCOMPARE(video_->subtitleDelay(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(BrightPixels(video_->picture()), 0, kLoadTimeoutMs);
    video_->stepDelays(-6, 3);
    QCOMPARE(video_->audioDelay(), 0.3);
    video_->setFileName(clip, 0.5);
    QCOMPARE(video_->subtitleDelay(), 0.0);
    QCOMPARE(video_->audioDelay(), 0.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTest::qWait(300);
    QCOMPARE(BrightPixels(video_->picture()), 0);
    // Given back as the file opens again, the delay holds from its start.
    video_->setFileName(clip, 0.5);
    video_->restoreChoices(VideoWindow::kTrackOfTheFile, VideoWindow::kTrackOfTheFile, -0.6, 0.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(video_->picture()) > 50, kLoadTimeoutMs);
}

// A note is drawn on the paused picture at once, and gone again after about a second.
void VideoWindowTest::aNoteIsDrawnOnThePictureForAMoment()
{
    const QByteArray clip =
        makeClip(QStringLiteral("black.mkv"),
                 {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=10", "-t", "3", "-pix_fmt", "yuv420p"});
    if (clip.isEmpty()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(clip);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!video_->picture().isNull(), kLoadTimeoutMs);
    QCOMPARE(BrightPixels(video_->picture()), 0);
    video_->showNote(QStringLiteral("Volume 60 %"));
    QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(video_->picture()) > 50, kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(BrightPixels(video_->picture()), 0, 5000);
}

// Three chapters as ffmpeg writes them from metadata: listed with their titles, and the
// chapter steps land on their starts.
void VideoWindowTest::chaptersAreListedAndStepped()
{
    folder_->write(QStringLiteral("chapters.txt"),
                   ";FFMETADATA1\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=Opening\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=8000\ntitle=Middle\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=8000\nEND=12000\ntitle=End\n");
    const QByteArray clip = makeClip(QStringLiteral("chapters.mkv"),
                                     {"-f", "lavfi", "-i", "testsrc=s=160x120:r=10", "-i",
                                      folder_->filePath(QStringLiteral("chapters.txt")), "-map_metadata", "1",
                                      "-map_chapters", "1", "-t", "12", "-g", "10", "-pix_fmt", "yuv420p"});
    if (clip.isEmpty()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(clip);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(video_->tracks().chapters.size(), 3, kLoadTimeoutMs);
    QStringList names;
    for (const QAction* action : video_->chaptersMenu()->actions()) {
        names.append(action->text());
    }
    QCOMPARE(names, (QStringList{QStringLiteral("Opening\t0:00"), QStringLiteral("Middle\t0:04"),
                                 QStringLiteral("End\t0:08")}));
    video_->stepChapter(1);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(video_->position() * 10), 40, kLoadTimeoutMs);
    video_->stepChapter(1);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(video_->position() * 10), 80, kLoadTimeoutMs);
    // The last chapter has no next one.
    video_->stepChapter(1);
    QTest::qWait(200);
    QCOMPARE(qRound(video_->position() * 10), 80);
    // Back from just after a start goes to the chapter before.
    video_->stepChapter(-1);
    QTRY_COMPARE_WITH_TIMEOUT(qRound(video_->position() * 10), 40, kLoadTimeoutMs);
    // The menu goes there too.
    video_->chaptersMenu()->actions().at(2)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(qRound(video_->position() * 10), 80, kLoadTimeoutMs);
    QVERIFY(boxes_->shown.isEmpty());
}

void VideoWindowTest::tracksAreListedAndChosenInTheMenu()
{
    const QByteArray clip = makeClip(QStringLiteral("two.mkv"), {"-f",
                                                                 "lavfi",
                                                                 "-i",
                                                                 "testsrc=s=160x120:r=10",
                                                                 "-f",
                                                                 "lavfi",
                                                                 "-i",
                                                                 "sine=f=440",
                                                                 "-f",
                                                                 "lavfi",
                                                                 "-i",
                                                                 "sine=f=660",
                                                                 "-map",
                                                                 "0",
                                                                 "-map",
                                                                 "1",
                                                                 "-map",
                                                                 "2",
                                                                 "-t",
                                                                 "2",
                                                                 "-c:v",
                                                                 "libx264",
                                                                 "-pix_fmt",
                                                                 "yuv420p",
                                                                 "-c:a",
                                                                 "libvorbis",
                                                                 "-metadata:s:a:0",
                                                                 "language=eng",
                                                                 "-metadata:s:a:0",
                                                                 "title=English",
                                                                 "-metadata:s:a:1",
                                                                 "language=ger"});
    QVERIFY(!clip.isEmpty());
    folder_->write(QStringLiteral("two.srt"), kSubtitle);
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(clip);
    QVERIFY(loaded.wait(kLoadTimeoutMs));

    QMenu* audio = video_->audioTracksMenu();
    QMenu* subtitles = video_->subtitlesMenu();
    const QStringList submenus = Names(video_->menuButton()->menu());
    QVERIFY2(submenus.contains(subtitles->title()) && submenus.contains(audio->title()),
             qPrintable(submenus.join(u',')));
    QCOMPARE(QString(subtitles->title()).remove(u'&'), QStringLiteral("Subtitles"));
    QCOMPARE(QString(audio->title()).remove(u'&'), QStringLiteral("Audio track"));
    // By title, else by language.
    QCOMPARE(Names(audio), (QStringList{"English", "ger"}));
    QCOMPARE(Checked(audio), QStringLiteral("English"));
    QCOMPARE(Names(subtitles), (QStringList{"Off", "two.srt"}));
    QCOMPARE(Checked(subtitles), QStringLiteral("two.srt"));

    Named(audio, QStringLiteral("ger"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(video_->tracks().audio.size() == 2 && video_->tracks().audio.at(1).selected,
                             kLoadTimeoutMs);
    QVERIFY(!video_->tracks().audio.at(0).selected);
    QCOMPARE(Checked(video_->audioTracksMenu()), QStringLiteral("ger"));

    // The next file's tracks replace them.
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("tone.ogg"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(Names(audio).size(), 1);
    QVERIFY(!subtitles->isEnabled());
}

// Tracks given back by id once the engine has told them, where the file has them; a
// file opened without them plays its own tracks, whatever was chosen before.
void VideoWindowTest::choicesGivenBackWhereTheFileHasThem()
{
    const QByteArray clip = makeClip(QStringLiteral("again.mkv"), {"-f",
                                                                   "lavfi",
                                                                   "-i",
                                                                   "testsrc=s=160x120:r=10",
                                                                   "-f",
                                                                   "lavfi",
                                                                   "-i",
                                                                   "sine=f=440",
                                                                   "-f",
                                                                   "lavfi",
                                                                   "-i",
                                                                   "sine=f=660",
                                                                   "-map",
                                                                   "0",
                                                                   "-map",
                                                                   "1",
                                                                   "-map",
                                                                   "2",
                                                                   "-t",
                                                                   "2",
                                                                   "-c:v",
                                                                   "libx264",
                                                                   "-pix_fmt",
                                                                   "yuv420p",
                                                                   "-c:a",
                                                                   "libvorbis",
                                                                   "-metadata:s:a:0",
                                                                   "language=eng",
                                                                   "-metadata:s:a:1",
                                                                   "language=ger"});
    QVERIFY(!clip.isEmpty());
    folder_->write(QStringLiteral("again.srt"), kSubtitle);
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    const auto selected = [this](const QList<MediaTrack>& tracks) {
        QList<int> ids;
        for (const MediaTrack& track : tracks) {
            if (track.selected) {
                ids.append(track.id);
            }
        }
        return ids;
    };

    video_->setFileName(clip);
    video_->restoreChoices(2, 0, 0.3, -0.2);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->subtitleDelay(), 0.3);
    QCOMPARE(video_->audioDelay(), -0.2);
    QTRY_COMPARE_WITH_TIMEOUT(selected(video_->tracks().audio), QList<int>{2}, kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(selected(video_->tracks().subtitles), QList<int>(), kLoadTimeoutMs);
    QCOMPARE(video_->chosenAudioTrack(), 2);
    QCOMPARE(video_->chosenSubtitleTrack(), 0);
    // Chosen in the menu, the choice is the menu's.
    Named(video_->subtitlesMenu(), QStringLiteral("again.srt"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(selected(video_->tracks().subtitles), QList<int>{1}, kLoadTimeoutMs);
    QCOMPARE(video_->chosenSubtitleTrack(), 1);

    video_->setFileName(clip);
    QCOMPARE(video_->chosenAudioTrack(), VideoWindow::kTrackOfTheFile);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTest::qWait(300);
    QCOMPARE(selected(video_->tracks().audio), QList<int>{1});
    QCOMPARE(video_->chosenAudioTrack(), VideoWindow::kTrackOfTheFile);
    QCOMPARE(video_->chosenSubtitleTrack(), VideoWindow::kTrackOfTheFile);
    QCOMPARE(video_->subtitleDelay(), 0.0);

    // Tracks the file does not have leave the engine's own choice.
    video_->setFileName(clip);
    video_->restoreChoices(7, 5, 0.0, 0.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_COMPARE_WITH_TIMEOUT(video_->chosenAudioTrack(), VideoWindow::kTrackOfTheFile, kLoadTimeoutMs);
    QCOMPARE(video_->chosenSubtitleTrack(), VideoWindow::kTrackOfTheFile);
    QCOMPARE(selected(video_->tracks().audio), QList<int>{1});
    QCOMPARE(selected(video_->tracks().subtitles), QList<int>{1});
    QVERIFY(boxes_->shown.isEmpty());
}

// Larger subtitles light more of the picture; the size is held within its bounds and
// holds for the next file.
void VideoWindowTest::theSubtitleSizeScalesTheSubtitles()
{
    const QByteArray clip =
        makeClip(QStringLiteral("sized.mkv"),
                 {"-f", "lavfi", "-i", "color=c=black:s=320x240:r=10", "-t", "3", "-pix_fmt", "yuv420p"});
    if (clip.isEmpty()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    folder_->write(QStringLiteral("sized.srt"), "1\n00:00:00,000 --> 00:00:03,000\nWW\n");
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(clip, 1.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(video_->picture()) > 20, kLoadTimeoutMs);
    QTest::qWait(300);
    const int normal = BrightPixels(video_->picture());
    video_->setSubtitleSize(200);
    QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(video_->picture()) > 2 * normal, kLoadTimeoutMs);
    video_->stepSubtitleSize(-10);
    QCOMPARE(video_->subtitleSize(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(BrightPixels(video_->picture()) - normal) < normal / 5, kLoadTimeoutMs);
    video_->setSubtitleSize(1000);
    QCOMPARE(video_->subtitleSize(), VideoWindow::kLargestSubtitles);
    video_->setSubtitleSize(0);
    video_->stepSubtitleSize(-1);
    QCOMPARE(video_->subtitleSize(), VideoWindow::kSmallestSubtitles);
    QTRY_VERIFY_WITH_TIMEOUT(BrightPixels(video_->picture()) < normal * 2 / 3, kLoadTimeoutMs);
    video_->setFileName(clip, 1.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->subtitleSize(), VideoWindow::kSmallestSubtitles);
    QTest::qWait(300);
    QVERIFY(BrightPixels(video_->picture()) < normal * 2 / 3);
}

void VideoWindowTest::theEndReadsTheLengthAndPlayStartsOverOnlyThere()
{
    const QByteArray clip =
        makeClip(QStringLiteral("three.mp4"), {"-f", "lavfi", "-i", "testsrc=s=160x120:r=25", "-t", "3",
                                               "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    QVERIFY(!clip.isEmpty());
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy ended(video_, &VideoWindow::endReached);
    QSignalSpy moving(video_, &VideoWindow::pictureMovingChanged);
    QSignalSpy seeked(video_, &VideoWindow::seeked);

    // Opened at a time, paused, the play bar showing it.
    video_->setFileName(clip, 2.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->timeLabel()->text(), QStringLiteral("0:02 / 0:03"));
    QCOMPARE(video_->positionBar()->value(), 2000);
    QTest::qWait(300);
    QVERIFY(!video_->isPlaying());
    QVERIFY(!video_->isPictureMoving());

    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->isPictureMoving(), kLoadTimeoutMs);
    QVERIFY(ended.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!video_->isPlaying(), kLoadTimeoutMs);
    QVERIFY(!video_->isPictureMoving());
    QCOMPARE(moving.size(), 2);
    QCOMPARE(video_->timeLabel()->text(), QStringLiteral("0:03 / 0:03"));

    // A seek back from the end plays on from there.
    video_->seekTo(1.0);
    QVERIFY(seeked.wait(kLoadTimeoutMs));
    QVERIFY(qAbs(seeked.constLast().at(0).toDouble() - 1.0) < 0.05);
    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->isPlaying(), kLoadTimeoutMs);
    QVERIFY(video_->position() >= 1.0);
    QVERIFY(ended.wait(kLoadTimeoutMs));

    // A seek past the end goes to the last picture, which is the end: play starts over.
    video_->seekTo(60.0);
    QVERIFY(seeked.wait(kLoadTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(video_->isAtEnd(), kLoadTimeoutMs);
    QVERIFY(ColourCount(video_->picture()) > 4);
    QCOMPARE(video_->timeLabel()->text(), QStringLiteral("0:03 / 0:03"));
    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->isPlaying(), kLoadTimeoutMs);
    QVERIFY2(video_->position() < 1.5, qPrintable(QString::number(video_->position())));

    // Sound alone moves no picture.
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("tone.ogg"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->isPlaying(), kLoadTimeoutMs);
    QVERIFY(!video_->isPictureMoving());
}

void VideoWindowTest::theLastPictureIsALookNotTheEnd()
{
    const QByteArray clip =
        makeClip(QStringLiteral("look.mp4"), {"-f", "lavfi", "-i", "testsrc=s=160x120:r=25", "-t", "3",
                                              "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    QVERIFY(!clip.isEmpty());
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy ended(video_, &VideoWindow::endReached);
    QSignalSpy seeked(video_, &VideoWindow::seeked);
    video_->setFileName(clip, 1.0);
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->isPlaying(), kLoadTimeoutMs);
    video_->pause();
    QTRY_VERIFY_WITH_TIMEOUT(!video_->isPlaying(), kLoadTimeoutMs);
    const double place = video_->position();

    // Twice, as a key held down would: the place before the first look is what is kept.
    for (int look = 0; look < 2; ++look) {
        video_->seekToLastPicture();
        QVERIFY(seeked.wait(kLoadTimeoutMs));
    }
    QTest::qWait(300);
    QVERIFY(!video_->isPlaying());
    QVERIFY(!video_->isAtEnd());
    QCOMPARE(ended.size(), 0);
    QVERIFY2(video_->position() > 2.8, qPrintable(QString::number(video_->position())));
    QCOMPARE(video_->keptPlace(), place);
    QVERIFY(ColourCount(video_->picture()) > 4);

    // Played on from there, the clip ends, and that is where it was left.
    video_->play();
    QVERIFY(ended.wait(kLoadTimeoutMs));
    QCOMPARE(video_->keptPlace(), video_->position());
}

namespace {

QStringList gLogged;

void RecordVideoMessages(QtMsgType /*type*/, const QMessageLogContext& context, const QString& text)
{
    if (context.category != nullptr && QByteArray(context.category) == "flickbin.video") {
        gLogged.append(text);
    }
}

} // namespace

void VideoWindowTest::engineMessagesGoToTheirCategoryWhenAskedFor()
{
    gLogged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordVideoMessages);
    const auto openOneClip = [] {
        QWidget window;
        VideoWindow video(&window);
        QSignalSpy loaded(&video, &VideoWindow::fileLoaded);
        video.setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))));
        return loaded.wait(kLoadTimeoutMs);
    };
    QVERIFY(openOneClip());
    QTest::qWait(200);
    QVERIFY2(gLogged.isEmpty(), qPrintable(gLogged.join(u'\n')));

    QLoggingCategory::setFilterRules(QStringLiteral("flickbin.video.debug=true"));
    const bool opened = openOneClip();
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    QVERIFY(opened);
    QVERIFY(!gLogged.isEmpty());
}

QTEST_MAIN(VideoWindowTest)
#include "test_videowindow.moc"
