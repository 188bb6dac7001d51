// The video window with the real engine on small committed clips, on Qt's offscreen
// platform: frames are really decoded and rendered.

#include "app/globals.h"
#include "controls/videowindow.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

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
    void zoomChangesTheSize();
    void audioOnlyShowsThePlayBarAlone();
    void badFilesReportAndStayUsable_data();
    void badFilesReportAndStayUsable();

private:
    std::unique_ptr<TempProgramFolder> folder_;
    std::unique_ptr<RecordingMessageBoxes> boxes_;
    std::unique_ptr<QWidget> window_;
    VideoWindow* video_ = nullptr;
};

void VideoWindowTest::init()
{
    folder_ = std::make_unique<TempProgramFolder>();
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    video_ = new VideoWindow(window_.get());
    video_->setNotice(
        [](QWidget* parent, const QString& text) { Messages().warning(parent, gApplicationTitle, text); });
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
    QCOMPARE(boxes_->shown.at(0).caption, gApplicationTitle);
    QVERIFY2(boxes_->shown.at(0).text.contains(path), qPrintable(boxes_->shown.at(0).text));
    QVERIFY(!video_->playButton()->isEnabled());

    // The control goes on to play the next file.
    video_->setFileName(QFile::encodeName(ClipPath(QStringLiteral("clip-176x144.mkv"))));
    QVERIFY(loaded.wait(kLoadTimeoutMs));
    QCOMPARE(video_->frameSize(), QSize(176, 144));
    QCOMPARE(boxes_->shown.size(), 1);
}

QTEST_MAIN(VideoWindowTest)
#include "test_videowindow.moc"
