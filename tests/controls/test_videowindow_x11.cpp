// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The video window with the real engine on a private X server, where its render thread
// puts the frames on the picture's own X window: what the screen shows is read back
// from the server, over a connection of the test's own.

#include "base/globals.h"
#include "controls/videowindow.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace testing;

namespace {

constexpr int kLoadTimeoutMs = 10000;

XSession* gX = nullptr;

// What the screen shows in the rectangle, read from the server.
QImage ScreenPixels(QRect area)
{
    xcb_connection_t* connection = xcb_connect(gX->display().toLocal8Bit().constData(), nullptr);
    QImage pixels;
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const auto cookie =
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0U);
        if (xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr)) {
            const QImage wrapped(xcb_get_image_data(reply), area.width(), area.height(), area.width() * 4,
                                 QImage::Format_RGB32);
            pixels = wrapped.copy();
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return pixels;
}

} // namespace

class VideoWindowX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void theScreenShowsTheFrameWithBlackBeside();
    void framesGoOnWhileTheGuiThreadIsBusy();

private:
    // A clip of a moving test picture, paused on its first frame in the window.
    bool openMovingClip();

    std::unique_ptr<TempProgramFolder> folder_;
    std::unique_ptr<QWidget> window_;
    VideoWindow* video_ = nullptr;
};

void VideoWindowX11Test::init()
{
    if (gX == nullptr) {
        QSKIP("no X server to run on");
    }
    folder_ = std::make_unique<TempProgramFolder>();
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    video_ = new VideoWindow(window_.get());
    video_->move(8, 40);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void VideoWindowX11Test::cleanup()
{
    window_.reset();
    folder_.reset();
}

bool VideoWindowX11Test::openMovingClip()
{
    QString error;
    const QString path = folder_->filePath(QStringLiteral("moving.mkv"));
    if (!RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=30", "-t", "20", "-pix_fmt", "yuv420p", path},
                   &error)) {
        qWarning("ffmpeg: %s", qPrintable(error));
        return false;
    }
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    video_->setFileName(QFile::encodeName(path));
    return loaded.wait(kLoadTimeoutMs) && (!painted.isEmpty() || painted.wait(kLoadTimeoutMs));
}

// The frame on the screen is the picture rendered, pixel for pixel; filling a larger
// area, black lies beside it.
void VideoWindowX11Test::theScreenShowsTheFrameWithBlackBeside()
{
    if (!openMovingClip()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    QCOMPARE(video_->findChild<QWidget*>(QStringLiteral("surface"))->testAttribute(Qt::WA_PaintOnScreen),
             true);
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    video_->setFilling(true);
    video_->setGeometry(0, 0, 700, 400);
    QVERIFY(painted.wait(kLoadTimeoutMs));
    QTest::qWait(300);

    const QWidget* surface = video_->findChild<QWidget*>(QStringLiteral("surface"));
    const QRect area(surface->mapToGlobal(QPoint(0, 0)), surface->size());
    const QImage screen = ScreenPixels(area);
    const QImage frame = video_->picture();
    QVERIFY(!screen.isNull());
    // 320 x 240 filling 700 x 400: 533 x 400 in the middle, the play bar over its lowest
    // band.
    QCOMPARE(frame.size(), QSize(533, 400));
    const QRect picture(QPoint((area.width() - 533) / 2, 0), frame.size());
    const QRect open = picture.adjusted(0, 0, 0, -video_->playBarHeight());
    QCOMPARE(DifferentPixels(
                 screen.copy(open),
                 frame.convertToFormat(QImage::Format_RGB32).copy(open.translated(-picture.topLeft()))),
             0);
    QImage black(picture.left(), 300, QImage::Format_RGB32);
    black.fill(Qt::black);
    QCOMPARE(DifferentPixels(screen.copy(0, 0, picture.left(), 300), black), 0);
    QCOMPARE(DifferentPixels(screen.copy(picture.right() + 1, 0, picture.left(), 300), black), 0);
}

// The picture moves on while the GUI thread is held: nothing it does holds up a frame.
void VideoWindowX11Test::framesGoOnWhileTheGuiThreadIsBusy()
{
    if (!openMovingClip()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    video_->play();
    QTRY_VERIFY_WITH_TIMEOUT(video_->position() > 0.3, kLoadTimeoutMs);

    const QWidget* surface = video_->findChild<QWidget*>(QStringLiteral("surface"));
    const QRect area(surface->mapToGlobal(QPoint(0, 0)), QSize(320, 240));
    QImage early;
    QImage late;
    std::thread watcher([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        early = ScreenPixels(area);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        late = ScreenPixels(area);
    });
    // Held, as a slow paint or a long call would hold it.
    QThread::msleep(1000);
    watcher.join();
    QVERIFY(!early.isNull() && !late.isNull());
    QVERIFY(DifferentPixels(early, late) > 100);
}

int main(int argc, char** argv)
{
    XSession x(1024, 768);
    if (x.isRunning()) {
        gX = &x;
        qputenv("DISPLAY", x.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    VideoWindowX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_videowindow_x11.moc"
