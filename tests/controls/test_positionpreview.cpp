// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The position bar's picture of the frame under the pointer, with the real engine of
// previews on committed clips, on Qt's offscreen platform.

#include "controls/positionpreview.h"
#include "controls/videowindow.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace testing;

namespace {

// An upper limit for waits that end as soon as their condition holds, so a large value costs time
// only when a test fails.
constexpr int kTimeoutMs = 10000;

// The clip is red on the left and blue on the right for two seconds, then the other way.
const QString kHalves = QStringLiteral("halves-320x180.mp4");

// Allows each channel to be off by less than 60, since lossy video does not keep colours exactly.
// Red and blue differ by 255 in two channels, so they cannot be taken for each other.
bool Near(QRgb pixel, QRgb colour)
{
    return qAbs(qRed(pixel) - qRed(colour)) < 60 && qAbs(qGreen(pixel) - qGreen(colour)) < 60 &&
           qAbs(qBlue(pixel) - qBlue(colour)) < 60;
}

// The pictures an engine of previews answers with.
class Answers : public VideoPreviewListener
{
public:
    struct Answer
    {
        QByteArray path;
        double seconds;
        QImage picture;
    };
    // In order of arrival, so the last one is the newest answer.
    QList<Answer> answers;

    // Keeps answers without a picture too; a null image is how a failed request shows.
    void previewReady(const QByteArray& path, double seconds, const QImage& picture) override
    {
        answers.append({path, seconds, picture});
    }
};

} // namespace

class PositionPreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void hoveringShowsTheFrameThere_data();
    void hoveringShowsTheFrameThere();
    void draggingShowsTheFrameUnderTheHandle();
    void soundAloneHasNoPreview();
    void theEngineIsLetGoAfterAWhileWithoutAHover();
    void aTestEngineOffersNoPreview();
    void requestsWhileOneIsMadeCollapseIntoTheLatest();
    void aFileThatCannotBeReadTwiceHasNoPicture();

private:
    void open(const QString& clip);
    QPoint barAt(double fraction) const;

    // Owns the window, and through it the video window, which is its child. The plain pointer
    // below is valid from init() until cleanup() resets this one.
    std::unique_ptr<QWidget> window_;
    VideoWindow* video_ = nullptr;
};

void PositionPreviewTest::init()
{
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    video_ = new VideoWindow(window_.get());
    video_->move(8, 200);
    // Room on both sides, so that the picture need not be kept on the screen.
    window_->move(300, 100);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void PositionPreviewTest::cleanup()
{
    // The window goes first, so the video window is gone before the factories change. The empty
    // factories then keep one test's replacements from reaching the next.
    window_.reset();
    SetVideoEngineFactory({});
    SetVideoPreviewFactory({});
}

void PositionPreviewTest::open(const QString& clip)
{
    // wait() needs a signal that comes while it runs, so the loading must finish from the event
    // loop and not inside setFileName().
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(clip)));
    QVERIFY(loaded.wait(kTimeoutMs));
    // Tests point at the bar right after this, so it has to be ready to seek, not just loaded.
    QTRY_VERIFY(video_->positionBar()->isEnabled());
}

QPoint PositionPreviewTest::barAt(double fraction) const
{
    const QSlider* bar = video_->positionBar();
    return {static_cast<int>(bar->width() * fraction), bar->height() / 2};
}

void PositionPreviewTest::hoveringShowsTheFrameThere_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QRgb>("left");
    QTest::addColumn<QRgb>("right");
    // The colours swap at two seconds; 0.2 of the bar falls before that and 0.8 after it.
    QTest::newRow("first half") << 0.2 << qRgb(255, 0, 0) << qRgb(0, 0, 255);
    QTest::newRow("second half") << 0.8 << qRgb(0, 0, 255) << qRgb(255, 0, 0);
}

void PositionPreviewTest::hoveringShowsTheFrameThere()
{
    QFETCH(double, fraction);
    QFETCH(QRgb, left);
    QFETCH(QRgb, right);
    open(kHalves);
    PositionPreview* preview = video_->positionPreview();
    // Loading a file makes no engine for previews; the first hover does, before the mouse move
    // returns.
    QVERIFY(!preview->hasEngine());

    QTest::mouseMove(video_->positionBar(), barAt(fraction));
    QVERIFY(preview->hasEngine());
    QTRY_VERIFY_WITH_TIMEOUT(preview->popup()->isVisible(), kTimeoutMs);
    const QImage picture = preview->picture();
    // The clip is 320 by 180, so a height of 90 goes with a width of 160. The columns 20 and 140
    // read below then lie well inside the left and right halves, away from the blurred edge.
    QCOMPARE(picture.size(), QSize(PositionPreview::kWidth, 90));
    QVERIFY2(Near(picture.pixel(20, 45), left), qPrintable(QString::number(picture.pixel(20, 45), 16)));
    QVERIFY2(Near(picture.pixel(140, 45), right), qPrintable(QString::number(picture.pixel(140, 45), 16)));
    // Above the bar, over the pointer, and it never takes the pointer's clicks.
    const QRect popup = preview->popup()->geometry();
    const QPoint bar = video_->positionBar()->mapToGlobal(barAt(fraction));
    // Compared in screen coordinates, because the popup and the bar do not share a parent's
    // coordinates.
    QVERIFY(popup.bottom() < video_->positionBar()->mapToGlobal(QPoint(0, 0)).y());
    QVERIFY(qAbs(popup.center().x() - bar.x()) <= 2);
    QVERIFY(preview->popup()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Hovering seeks nowhere.
    QCOMPARE(video_->position(), 0.0);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(video_->positionBar(), &leave);
    QVERIFY(!preview->popup()->isVisible());
}

void PositionPreviewTest::draggingShowsTheFrameUnderTheHandle()
{
    open(kHalves);
    QSlider* bar = video_->positionBar();
    PositionPreview* preview = video_->positionPreview();
    // A press on the groove takes the handle there.
    QTest::mousePress(bar, Qt::LeftButton, {}, barAt(0.05));
    QVERIFY(bar->isSliderDown());
    // Repeated adding of 0.1 is not exact, so the limit lies between 0.8 and 0.9: the move at 0.8
    // is surely made and one at 0.9 is not.
    for (double fraction = 0.1; fraction < 0.85; fraction += 0.1) {
        QMouseEvent move(QEvent::MouseMove, barAt(fraction), bar->mapToGlobal(barAt(fraction)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(bar, &move);
    }
    // Shows that the handle is past the swap at 2000, so blue on the left is the colour to expect.
    QVERIFY(bar->sliderPosition() > 3000);
    // The last place asked for wins: the second half's picture, while the handle is held.
    QTRY_VERIFY_WITH_TIMEOUT(
        preview->popup()->isVisible() && Near(preview->picture().pixel(20, 45), qRgb(0, 0, 255)), kTimeoutMs);
    QVERIFY(bar->isSliderDown());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, barAt(0.8));
}

void PositionPreviewTest::soundAloneHasNoPreview()
{
    open(QStringLiteral("tone.ogg"));
    QTest::mouseMove(video_->positionBar(), barAt(0.5));
    // There is no event to wait for when nothing should happen, so a fixed time is given for a
    // preview to turn up.
    QTest::qWait(300);
    QVERIFY(!video_->positionPreview()->hasEngine());
    QVERIFY(!video_->positionPreview()->popup()->isVisible());
}

void PositionPreviewTest::theEngineIsLetGoAfterAWhileWithoutAHover()
{
    open(kHalves);
    PositionPreview* preview = video_->positionPreview();
    // Set before the hover, so that the wait for the engine to go is short.
    preview->setLetGoMs(300);
    QTest::mouseMove(video_->positionBar(), barAt(0.5));
    QTRY_VERIFY_WITH_TIMEOUT(preview->popup()->isVisible(), kTimeoutMs);
    QVERIFY(preview->hasEngine());
    // No leave event is sent: a pointer that just rests on the bar does not keep the engine.
    QTRY_VERIFY(!preview->hasEngine());
    // The next hover makes it again.
    QTest::mouseMove(video_->positionBar(), barAt(0.2));
    QVERIFY(preview->hasEngine());
    QTRY_VERIFY_WITH_TIMEOUT(Near(preview->picture().pixel(20, 45), qRgb(255, 0, 0)), kTimeoutMs);
}

void PositionPreviewTest::aTestEngineOffersNoPreview()
{
    SetVideoEngineFactory([](VideoEngineListener*) { return std::unique_ptr<VideoEngine>(); });
    Answers answers;
    QString error;
    QVERIFY(CreateVideoPreviewEngine(&answers, &error) == nullptr);
    // One installed beside it is used.
    bool made = false;
    // Refers to a local variable; cleanup() removes the factory before another test could call it.
    SetVideoPreviewFactory([&made](VideoPreviewListener*) {
        made = true;
        return std::unique_ptr<VideoPreviewEngine>();
    });
    CreateVideoPreviewEngine(&answers, &error);
    QVERIFY(made);
}

void PositionPreviewTest::requestsWhileOneIsMadeCollapseIntoTheLatest()
{
    Answers answers;
    QString error;
    // Declared after the listener and so destroyed before it, which means the engine never
    // outlives the object it answers to.
    std::unique_ptr<VideoPreviewEngine> engine = CreateVideoPreviewEngine(&answers, &error);
    QVERIFY2(engine, qPrintable(error));
    const QByteArray clip = QFile::encodeName(ClipPath(kHalves));
    constexpr int kRequests = 40;
    for (int i = 0; i < kRequests; ++i) {
        // Neighbouring requests ask for different times, so they cannot be answered as repeats of
        // one another.
        engine->request(clip, i % 2 == 0 ? 3.5 : 0.5, 80);
    }
    // 3.0 is not asked for in the loop, so an answer with that time can only belong to this
    // request.
    engine->request(clip, 3.0, 80);
    QTRY_VERIFY_WITH_TIMEOUT(!answers.answers.isEmpty() && answers.answers.constLast().seconds == 3.0,
                             kTimeoutMs);
    // Gives answers still on their way time to arrive, so that the count and the last answer are
    // final.
    QTest::qWait(200);
    QVERIFY2(answers.answers.size() < kRequests / 2, qPrintable(QString::number(answers.answers.size())));
    const Answers::Answer last = answers.answers.constLast();
    QCOMPARE(last.path, clip);
    QCOMPARE(last.picture.width(), 80);
    // At 80 wide the left half ends at 40, so column 10 is well inside it; at three seconds that
    // half is blue.
    QVERIFY(Near(last.picture.pixel(10, 20), qRgb(0, 0, 255)));
}

void PositionPreviewTest::aFileThatCannotBeReadTwiceHasNoPicture()
{
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
    // Nothing writes to the pipe, so a plain open for reading would wait without end. The engine
    // has to answer all the same, with no picture.
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    Answers answers;
    QString error;
    std::unique_ptr<VideoPreviewEngine> engine = CreateVideoPreviewEngine(&answers, &error);
    QVERIFY2(engine, qPrintable(error));
    engine->request(pipe, 1.0, 80);
    QTRY_VERIFY_WITH_TIMEOUT(!answers.answers.isEmpty(), kTimeoutMs);
    QVERIFY(answers.answers.constFirst().picture.isNull());
    // The same engine goes on to a file that can.
    engine->request(QFile::encodeName(ClipPath(kHalves)), 0.5, 80);
    // Exactly two: each request has had one answer, the failed one included.
    QTRY_VERIFY_WITH_TIMEOUT(answers.answers.size() == 2, kTimeoutMs);
    QVERIFY(Near(answers.answers.constLast().picture.pixel(10, 20), qRgb(255, 0, 0)));
}

QTEST_MAIN(PositionPreviewTest)
#include "test_positionpreview.moc"
