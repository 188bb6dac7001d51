// Pictures of the moment on the real engine: S's save writes the frame the window shows
// into the user's pictures folder, says nothing and writes nothing where there is no
// picture, and tells a failure in a box that names the folder.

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
    void nothingWithoutAPicture_data();
    void nothingWithoutAPicture();
    void aFailureIsToldInABox();

private:
    // Opens the clip and waits for its first picture; false when none comes.
    bool open(const QString& clip);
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

bool SnapshotsTest::open(const QString& clip)
{
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(clip)));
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
