// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The video window on hostile input: files that are not videos or not files at all,
// files that go away, names that a player could take for a network address or an
// option, and files that point elsewhere. Each ends in the window's own error message
// or in the local file playing, never in a crash, a hang or a network access. The
// real engine decodes; a local server stands in for the network and counts anyone
// who calls.

#include "base/globals.h"
#include "controls/videowindow.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

constexpr int kOutcomeTimeoutMs = 15000;
// How long a file is given to reach out after it has loaded or failed.
constexpr int kNetworkGraceMs = 300;

const QString kLarge = QStringLiteral("clip-320x240.mp4");
const QString kSmall = QStringLiteral("clip-176x144.mkv");

QByteArray ClipBytes(const QString& name)
{
    QFile file(ClipPath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The network sockets (TCP, UDP, raw; IPv4 and IPv6) that this process holds open.
QSet<QByteArray> NetworkSockets()
{
    QSet<QByteArray> held;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains(QLatin1String("socket:["))) {
            held.insert(target.section(u'[', 1).chopped(1).toLatin1());
        }
    }
    QSet<QByteArray> network;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6", "raw", "raw6"}) {
        QFile file(QStringLiteral("/proc/self/net/") + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        file.readLine(); // the heading
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() > 9 && held.contains(fields.at(9))) {
                network.insert(QByteArray(table) + ' ' + fields.at(1) + " inode " + fields.at(9));
            }
        }
    }
    return network;
}

bool Write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

class VideoFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void hostileInput_data();
    void hostileInput();
    void fileVanishesWhileOpening();

private:
    // Prepares what the row names inside the working folder; returns the name to
    // open, or empty when the setup failed.
    QString prepare(const QString& setup, const QString& name);
    QString serverUrl(const QString& path) const;

    // Watches for network sockets while a file opens.
    void startWatching();
    QStringList stopWatching();

    QTcpServer server_;
    int calls_ = 0;
    QTimer watch_;
    QSet<QByteArray> quietSockets_;
    QSet<QByteArray> newSockets_;
    QString previousCurrent_;
    std::unique_ptr<QTemporaryDir> work_;
    std::unique_ptr<RecordingMessageBoxes> boxes_;
    std::unique_ptr<QWidget> window_;
    VideoWindow* video_ = nullptr;
};

void VideoFaultsTest::initTestCase()
{
    QVERIFY(server_.listen(QHostAddress::LocalHost));
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++calls_;
            socket->close();
            socket->deleteLater();
        }
    });
    previousCurrent_ = QDir::currentPath();
    watch_.setInterval(25);
    connect(&watch_, &QTimer::timeout, this, [this] { newSockets_ += NetworkSockets() - quietSockets_; });

    // One window for every row: the engine starts once, as in the program, and each
    // row shows that it recovers for the next file.
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    window_ = std::make_unique<QWidget>();
    window_->resize(800, 600);
    video_ = new VideoWindow(window_.get());
    video_->setNotice(
        [](QWidget* parent, const QString& text) { Messages().warning(parent, gMessageCaption, text); });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    video_->setFileName(QFile::encodeName(ClipPath(kSmall)));
    QVERIFY(loaded.wait(kOutcomeTimeoutMs));
}

void VideoFaultsTest::startWatching()
{
    newSockets_.clear();
    quietSockets_ = NetworkSockets();
    watch_.start();
}

QStringList VideoFaultsTest::stopWatching()
{
    watch_.stop();
    newSockets_ += NetworkSockets() - quietSockets_;
    QStringList opened;
    for (const QByteArray& socket : std::as_const(newSockets_)) {
        opened.append(QString::fromLatin1(socket));
    }
    return opened;
}

void VideoFaultsTest::cleanupTestCase()
{
    window_.reset();
    boxes_.reset();
    QDir::setCurrent(previousCurrent_);
}

void VideoFaultsTest::init()
{
    calls_ = 0;
    boxes_->shown.clear();
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    // Names without a folder are looked for where the program was started.
    QVERIFY(QDir::setCurrent(work_->path()));
}

void VideoFaultsTest::cleanup()
{
    QDir::setCurrent(previousCurrent_);
    work_.reset();
}

QString VideoFaultsTest::serverUrl(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
}

QString VideoFaultsTest::prepare(const QString& setup, const QString& name)
{
    const QString port = QString::number(server_.serverPort());
    QString target = name;
    target.replace(QStringLiteral("$PORT"), port);
    target.replace(QStringLiteral("$WORK"), work_->path());
    const QString path = QDir(work_->path()).filePath(target);
    const QByteArray large = ClipBytes(kLarge);
    const QByteArray small = ClipBytes(kSmall);
    const QByteArray url = serverUrl(QStringLiteral("clip.mp4")).toUtf8();

    bool ok = true;
    if (setup == QLatin1String("none")) {
    } else if (setup == QLatin1String("empty")) {
        ok = Write(path, {});
    } else if (setup == QLatin1String("large clip")) {
        ok = Write(path, large);
    } else if (setup == QLatin1String("small clip")) {
        ok = Write(path, small);
    } else if (setup == QLatin1String("header only")) {
        ok = Write(path, large.left(1000));
    } else if (setup == QLatin1String("first half")) {
        ok = Write(path, small.left(small.size() / 2));
    } else if (setup == QLatin1String("random")) {
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator random(20240101);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        ok = Write(path, noise);
    } else if (setup == QLatin1String("header then random")) {
        QByteArray noise = large;
        QRandomGenerator random(7);
        for (qsizetype i = 2000; i < noise.size(); ++i) {
            noise[i] = static_cast<char>(random.bounded(256));
        }
        ok = Write(path, noise);
    } else if (setup == QLatin1String("sparse")) {
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.resize(qint64(2) << 30);
    } else if (setup == QLatin1String("folder")) {
        ok = QDir().mkpath(path);
    } else if (setup == QLatin1String("pipe")) {
        ok = mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    } else if (setup == QLatin1String("link to device")) {
        ok = QFile::link(QStringLiteral("/dev/zero"), path);
    } else if (setup == QLatin1String("dangling link")) {
        ok = QFile::link(QDir(work_->path()).filePath(QStringLiteral("gone.mp4")), path);
    } else if (setup == QLatin1String("deleted")) {
        ok = Write(path, large) && QFile::remove(path);
    } else if (setup == QLatin1String("m3u")) {
        ok = Write(path, "#EXTM3U\n" + url + "\n");
    } else if (setup == QLatin1String("hls")) {
        ok = Write(path, "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + url + "\n#EXT-X-ENDLIST\n");
    } else if (setup == QLatin1String("pls")) {
        ok = Write(path, "[playlist]\nFile1=" + url + "\nNumberOfEntries=1\n");
    } else if (setup == QLatin1String("ffconcat")) {
        ok = Write(path, "ffconcat version 1.0\nfile '" + url + "'\n");
    } else if (setup == QLatin1String("edl")) {
        ok = Write(path, "# mpv EDL v0\n" + url + ",0,1\n");
    } else if (setup == QLatin1String("sdp")) {
        ok = Write(path, "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=video " +
                             port.toUtf8() + " RTP/AVP 96\na=rtpmap:96 H264/90000\n");
    } else if (setup == QLatin1String("m3u of a local file")) {
        ok = Write(path, QFile::encodeName(ClipPath(kSmall)) + "\n");
    } else {
        qWarning("unknown setup %s", qPrintable(setup));
        ok = false;
    }
    return ok ? target : QString();
}

void VideoFaultsTest::hostileInput_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("name");
    // The frame size of the local file that plays; empty when the window must fail.
    QTest::addColumn<QSize>("frame");

    const QSize fails;
    const QSize large(320, 240);
    const QSize small(176, 144);

    // Not a video.
    QTest::newRow("empty file") << "empty"
                                << "empty.mp4" << fails;
    QTest::newRow("truncated inside its header") << "header only"
                                                 << "cut.mp4" << fails;
    QTest::newRow("random bytes") << "random"
                                  << "noise.mkv" << fails;
    QTest::newRow("2 GiB of zeros") << "sparse"
                                    << "zeros.avi" << fails;
    QTest::newRow("a folder") << "folder"
                              << "folder.mp4" << fails;
    QTest::newRow("a named pipe nobody writes to") << "pipe"
                                                   << "pipe.mp4" << fails;
    QTest::newRow("a link to a device") << "link to device"
                                        << "zero.mp4" << fails;
    QTest::newRow("a dangling link") << "dangling link"
                                     << "dangling.mp4" << fails;
    QTest::newRow("deleted after it was chosen") << "deleted"
                                                 << "gone.mp4" << fails;
    // Damaged, but with pictures in it: what can be decoded plays.
    QTest::newRow("truncated halfway") << "first half"
                                       << "half.mkv" << small;
    QTest::newRow("garbage after the header") << "header then random"
                                              << "garbled.mp4" << large;

    // Names that are only unusual.
    QTest::newRow("spaces") << "large clip"
                            << "my films/a clip (copy).mp4" << large;
    QTest::newRow("quotes") << "large clip"
                            << "it's a \"clip\".mp4" << large;
    QTest::newRow("non-ASCII letters")
        << "small clip" << QStringLiteral("f\u00efl\u00f8m \u2013 \u6620\u753b.mkv") << small;
    QTest::newRow("a newline") << "large clip"
                               << "two\nlines.mp4" << large;
    QTest::newRow("separators of lists") << "large clip"
                                         << "a;b,c%20d\\e.mp4" << large;

    // Names a player could take for an option or an address: they name local files,
    // and play as such when there is one, and fail when there is none.
    QTest::newRow("an option") << "large clip"
                               << "-x" << large;
    QTest::newRow("an option with a value") << "large clip"
                                            << "--vo=null" << large;
    QTest::newRow("http, a local file of that name") << "small clip"
                                                     << "http://127.0.0.1:$PORT/clip.mp4" << small;
    QTest::newRow("http, no such local file") << "none"
                                              << "http://127.0.0.1:$PORT/clip.mp4" << fails;
    QTest::newRow("file URL, a local file of that name") << "small clip"
                                                         << "file://$WORK/large.mp4" << small;
    QTest::newRow("file URL, no such local file") << "none"
                                                  << "file:///$WORK/large.mp4" << fails;
    QTest::newRow("the engine's own protocols") << "none"
                                                << "av://lavfi:testsrc" << fails;
    QTest::newRow("a generated-picture protocol") << "none"
                                                  << "lavfi://testsrc" << fails;
    QTest::newRow("a memory protocol") << "none"
                                       << "memory://abc" << fails;

    // Files whose content points elsewhere: nothing they name is fetched.
    QTest::newRow("a playlist naming the server") << "m3u"
                                                  << "list.m3u" << fails;
    QTest::newRow("a live-stream playlist naming the server") << "hls"
                                                              << "live.m3u8" << fails;
    QTest::newRow("a pls playlist naming the server") << "pls"
                                                      << "list.pls" << fails;
    QTest::newRow("a concatenation list naming the server") << "ffconcat"
                                                            << "list.ffconcat" << fails;
    QTest::newRow("an edit list naming the server") << "edl"
                                                    << "cut.edl" << fails;
    QTest::newRow("a stream description file") << "sdp"
                                               << "stream.sdp" << fails;
}

void VideoFaultsTest::hostileInput()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(QSize, frame);
    const bool intact = setup == QLatin1String("large clip") || setup == QLatin1String("small clip");
    const QString target = prepare(setup, name);
    QVERIFY2(!target.isEmpty(), "the file could not be made");
    if (intact) {
        // The row must really name a file of its own, not the clips' folder.
        QVERIFY(QFileInfo(target).isFile());
    }

    QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
    QSignalSpy failed(video_, &VideoWindow::failed);
    startWatching();
    video_->setFileName(QFile::encodeName(target));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !failed.isEmpty(), kOutcomeTimeoutMs);
    QTest::qWait(kNetworkGraceMs);
    if (!frame.isEmpty() && intact) {
        // It plays, and what plays is the local file.
        video_->play();
        QTRY_VERIFY_WITH_TIMEOUT(video_->isPlaying(), kOutcomeTimeoutMs);
        QTest::qWait(kNetworkGraceMs);
        video_->pause();
    }
    const QStringList opened = stopWatching();

    QCOMPARE(calls_, 0);
    QVERIFY2(opened.isEmpty(), qPrintable(QStringLiteral("network sockets opened: ") + opened.join(u", ")));
    if (frame.isEmpty()) {
        QVERIFY2(loaded.isEmpty(), qPrintable(QStringLiteral("it played, at %1x%2")
                                                  .arg(video_->frameSize().width())
                                                  .arg(video_->frameSize().height())));
        QCOMPARE(failed.size(), 1);
        QCOMPARE(boxes_->shown.size(), 1);
        QCOMPARE(boxes_->shown.constFirst().caption, gMessageCaption);
        QVERIFY2(boxes_->shown.constFirst().text.contains(QDir::toNativeSeparators(
                     QFileInfo(target).isAbsolute() ? target : QDir(work_->path()).filePath(target))) ||
                     boxes_->shown.constFirst().text.contains(target),
                 qPrintable(boxes_->shown.constFirst().text));
        QVERIFY(!video_->playButton()->isEnabled());
    } else {
        QVERIFY2(failed.isEmpty(),
                 qPrintable(failed.isEmpty() ? QString() : failed.constFirst().constFirst().toString()));
        QCOMPARE(video_->frameSize(), frame);
        QVERIFY(boxes_->shown.isEmpty());
    }

    // Whatever came before, the window goes on to open the next file.
    loaded.clear();
    video_->setFileName(QFile::encodeName(ClipPath(kSmall)));
    QVERIFY(loaded.wait(kOutcomeTimeoutMs));
    QCOMPARE(video_->frameSize(), QSize(176, 144));
}

// The file is removed at once after the name is set, while the engine may still be
// opening it: the window ends either playing what it opened or with its message.
void VideoFaultsTest::fileVanishesWhileOpening()
{
    const QByteArray clip = ClipBytes(kLarge);
    int played = 0;
    int refused = 0;
    for (int round = 0; round < 20; ++round) {
        const QString path = QDir(work_->path()).filePath(QStringLiteral("brief %1.mp4").arg(round));
        QVERIFY(Write(path, clip));
        QSignalSpy loaded(video_, &VideoWindow::fileLoaded);
        QSignalSpy failed(video_, &VideoWindow::failed);
        boxes_->shown.clear();
        video_->setFileName(QFile::encodeName(path));
        // A few rounds give the engine a head start.
        if (round % 4 != 0) {
            QThread::usleep(static_cast<unsigned long>(round) * 500);
        }
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() || !failed.isEmpty(), kOutcomeTimeoutMs);
        QTest::qWait(50);
        QCOMPARE(loaded.size() + failed.size(), 1);
        if (loaded.isEmpty()) {
            ++refused;
            QCOMPARE(boxes_->shown.size(), 1);
        } else {
            ++played;
            QCOMPARE(video_->frameSize(), QSize(320, 240));
            QVERIFY(boxes_->shown.isEmpty());
        }
    }
    qInfo("of 20 files removed while opening, %d played and %d were refused with a message", played, refused);
}

QTEST_MAIN(VideoFaultsTest)

#include "test_video_faults.moc"
