// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// A clip is looked at on a thread of its own: a path that never answers leaves the
// window free and is told as such once the wait is over; an answer that comes too
// late, or after the window has gone, is not acted on.

#include "controls/cliplook.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

#include <sys/stat.h>

namespace {

// A file system that answers only when let go.
class HeldFileSystem
{
public:
    ClipLook look(const QByteArray& /*path*/)
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return free_; });
        return {ClipLook::Kind::Playable, {}};
    }
    void release()
    {
        {
            const std::lock_guard lock(mutex_);
            free_ = true;
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool free_ = false;
};

} // namespace

class ClipLookTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatTheFileSystemSays_data();
    void whatTheFileSystemSays();
    void aPathThatDoesNotAnswer();
    void noAnswerAfterTheReceiverHasGone();
};

void ClipLookTest::whatTheFileSystemSays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("a clip") << "film.mkv" << int(ClipLook::Kind::Playable);
    QTest::newRow("missing") << "gone.mkv" << int(ClipLook::Kind::Missing);
    QTest::newRow("a folder") << "folder.mkv" << int(ClipLook::Kind::NotAFile);
    QTest::newRow("a pipe") << "pipe.mkv" << int(ClipLook::Kind::NotAFile);
}

void ClipLookTest::whatTheFileSystemSays()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QTemporaryDir dir;
    QFile clip(dir.filePath(QStringLiteral("film.mkv")));
    QVERIFY(clip.open(QIODevice::WriteOnly));
    clip.close();
    QFile subtitles(dir.filePath(QStringLiteral("film.srt")));
    QVERIFY(subtitles.open(QIODevice::WriteOnly));
    subtitles.close();
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.mkv")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.mkv"))).constData(), 0600), 0);

    QObject receiver;
    std::optional<ClipLook> seen;
    LookAtClipLater(&receiver, QFile::encodeName(dir.filePath(name)), 5000,
                    [&seen](const ClipLook& look) { seen = look; });
    QTRY_VERIFY(seen.has_value());
    QCOMPARE(int(seen->kind), kind);
    QCOMPARE(seen->problem().isEmpty(), kind == int(ClipLook::Kind::Playable));
    if (kind == int(ClipLook::Kind::Playable)) {
        QCOMPARE(seen->subtitles,
                 QList<QByteArray>{QFile::encodeName(dir.filePath(QStringLiteral("film.srt")))});
    }
}

void ClipLookTest::aPathThatDoesNotAnswer()
{
    HeldFileSystem held;
    QObject receiver;
    int answers = 0;
    ClipLook seen{ClipLook::Kind::Playable, {}};
    QElapsedTimer clock;
    clock.start();
    LookAtClipLater(
        &receiver, "/net/gone/film.mkv", 300,
        [&](const ClipLook& look) {
            ++answers;
            seen = look;
        },
        [&held](const QByteArray& path) { return held.look(path); });
    // The caller goes on at once.
    QVERIFY(clock.elapsed() < 250);
    QTRY_COMPARE(answers, 1);
    QCOMPARE(int(seen.kind), int(ClipLook::Kind::NoAnswer));
    QVERIFY(!seen.problem().isEmpty());
    // The file system's late word changes nothing.
    held.release();
    QTest::qWait(100);
    QCOMPARE(answers, 1);
    QCOMPARE(int(seen.kind), int(ClipLook::Kind::NoAnswer));
}

void ClipLookTest::noAnswerAfterTheReceiverHasGone()
{
    HeldFileSystem held;
    auto* receiver = new QObject;
    int answers = 0;
    LookAtClipLater(
        receiver, "/films/film.mkv", 200, [&answers](const ClipLook& /*look*/) { ++answers; },
        [&held](const QByteArray& path) { return held.look(path); });
    delete receiver;
    held.release();
    QTest::qWait(400);
    QCOMPARE(answers, 0);
}

QTEST_GUILESS_MAIN(ClipLookTest)
#include "test_cliplook.moc"
