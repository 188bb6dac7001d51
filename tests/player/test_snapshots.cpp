// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures of the moment on the real engine: S's save writes the frame the window shows,
// its subtitles included, into the user's pictures folder, writes nothing and tells no
// failure where there is no picture, and tells a failure in a box that names the folder.

#include "controls/videowindow.h"
#include "player/snapshots.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace testing;

namespace {

constexpr int kLoadTimeoutMs = 20000;

bool Near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24 && qAbs(qBlue(a) - qBlue(b)) < 24;
}

} // namespace

class SnapshotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void savesTheFrameShown();
    void theSubtitlesAreInThePicture();
    void nothingWithoutAPicture_data();
    void nothingWithoutAPicture();
    void aFailureIsToldInABox();

private:
    // Opens the clip and waits for its first picture; false when none comes.
    bool open(const QString& clip) { return openPath(ClipPath(clip)); }
    bool openPath(const QString& path);
    QString picturesFolder() const { return home_->filePath(QStringLiteral("Pictures/Flickbin")); }

    std::unique_ptr<TempProgramFolder> folder_;
    std::unique_ptr<RecordingMessageBoxes> boxes_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QWidget> window_;
    VideoWindow* video_ = nullptr;
    Snapshots* snapshots_ = nullptr;
};

void SnapshotsTest::init()
{
    folder_ = std::make_unique<TempProgramFolder>();
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(home_->path()));
    qunsetenv("XDG_CONFIG_HOME");
    window_ = std::make_unique<QWidget>();
    video_ = new VideoWindow(window_.get());
    snapshots_ = new Snapshots(window_.get(), video_);
    window_->show();
}

void SnapshotsTest::cleanup()
{
    window_.reset();
    home_.reset();
    boxes_.reset();
    folder_.reset();
}

bool SnapshotsTest::openPath(const QString& path)
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(path));
    return loaded.wait(kLoadTimeoutMs);
}

void SnapshotsTest::savesTheFrameShown()
{
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    QVERIFY(open(QStringLiteral("clip-320x240.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    const QImage shown = video_->picture().copy();
    snapshots_->take();
    const QString path = picturesFolder() + QStringLiteral("/clip-320x240 0-00-00.png");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kLoadTimeoutMs);
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(320, 240));
    QCOMPARE(shown.size(), QSize(320, 240));
    // The test pattern's bars, numbers and moving box: the frame the window painted.
    for (int y = 4; y < 240; y += 16) {
        for (int x = 4; x < 320; x += 16) {
            QVERIFY2(
                Near(saved.pixel(x, y), shown.pixel(x, y)),
                qPrintable(QStringLiteral("%1,%2: saved %3, shown %4")
                               .arg(x)
                               .arg(y)
                               .arg(QColor(saved.pixel(x, y)).name(), QColor(shown.pixel(x, y)).name())));
        }
    }
    QVERIFY(boxes_->shown.isEmpty());
}

void SnapshotsTest::theSubtitlesAreInThePicture()
{
    // A plain red clip with a subtitle file beside it that shows through the whole clip.
    QTemporaryDir clips;
    const QString clip = clips.filePath(QStringLiteral("red.mkv"));
    QString error;
    QVERIFY2(
        RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=320x240:r=10", "-t", "3", "-pix_fmt", "yuv420p", clip},
                  &error),
        qPrintable(error));
    QFile subtitles(clips.filePath(QStringLiteral("red.srt")));
    QVERIFY(subtitles.open(QIODevice::WriteOnly));
    subtitles.write("1\n00:00:00,000 --> 00:00:10,000\nWWWWWWWW\n");
    subtitles.close();
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    QVERIFY(openPath(clip));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    snapshots_->take();
    const QString path = picturesFolder() + QStringLiteral("/red 0-00-00.png");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kLoadTimeoutMs);
    const QImage saved(path);
    QCOMPARE(saved.size(), QSize(320, 240));
    // The top is the clip's own red; the line of text lies at the bottom.
    const auto notRed = [&saved](int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < saved.width(); ++x) {
                count += Near(saved.pixel(x, y), qRgb(255, 0, 0)) ? 0 : 1;
            }
        }
        return count;
    };
    QCOMPARE(notRed(0, 120), 0);
    QVERIFY2(notRed(160, 240) > 200, qPrintable(QString::number(notRed(160, 240))));
}

void SnapshotsTest::nothingWithoutAPicture_data()
{
    QTest::addColumn<QString>("clip");
    QTest::newRow("no clip") << QString();
    QTest::newRow("sound alone") << QStringLiteral("tone.ogg");
}

void SnapshotsTest::nothingWithoutAPicture()
{
    QFETCH(QString, clip);
    if (!clip.isEmpty()) {
        QVERIFY(open(clip));
    }
    snapshots_->take();
    QTest::qWait(500);
    QVERIFY(!QFile::exists(home_->filePath(QStringLiteral("Pictures"))));
    QVERIFY(boxes_->shown.isEmpty());
}

void SnapshotsTest::aFailureIsToldInABox()
{
    // A file where the pictures folder would be.
    QFile blocking(home_->filePath(QStringLiteral("Pictures")));
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    QSignalSpy painted(video_, &VideoWindow::framePainted);
    QVERIFY(open(QStringLiteral("clip-320x240.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(!painted.isEmpty(), kLoadTimeoutMs);
    snapshots_->take();
    QTRY_COMPARE_WITH_TIMEOUT(boxes_->shown.size(), 1, kLoadTimeoutMs);
    QCOMPARE(boxes_->shown.at(0).kind, QStringLiteral("warning"));
    const QString text = boxes_->shown.at(0).text;
    QVERIFY2(text.contains(QStringLiteral("could not be saved")) &&
                 text.contains(QStringLiteral("Pictures/Flickbin")),
             qPrintable(text));
    QVERIFY(QFileInfo(blocking.fileName()).isFile());
}

QTEST_MAIN(SnapshotsTest)
#include "test_snapshots.moc"
