// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book's pictures, shared with the desktop's thumbnail cache: a thumbnail is
// used only when its keys describe the file as it is now; one is made by the real preview
// engine at 128 px on its long side and written where file managers look; a file that
// gives none is noted and not tried again; and only the entry still wanted is made.

#include "base/thumbnailcache.h"
#include "book/bookthumbnails.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Whole seconds, the unit a thumbnail's time key holds. lookUp() sets the film's own time to this
// value, and its rows write keys that are equal to it, 1 second older or 60 seconds older.
constexpr qint64 kMTime = 1700000000;

// The mask drops the file type bits: a regular file of mode 0100600 gives 0600. When stat fails
// the result is 0, so a comparison with 0600 or 0700 fails instead of passing for a file that is
// not there.
mode_t ModeOf(const QByteArray& path)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Makes the parent folders first, because a fresh test folder has none. The QFile is closed on
// return, so no buffered write can land after a caller's utime() and move the modification time
// again. A short write counts as failure.
bool WriteFile(const QByteArray& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(QFile::decodeName(path)).absolutePath());
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Previews that answer every request at once with a picture of the width asked, and
// keep the requests.
class ScriptedPreview final : public VideoPreviewEngine
{
public:
    // Owns neither pointer. The list has to outlive the engine, which is why the tests declare it
    // before the BookThumbnails object: locals are destroyed in reverse order.
    ScriptedPreview(VideoPreviewListener* listener, QList<QByteArray>* asked)
        : listener_(listener)
        , asked_(asked)
    {
    }
    void request(const QByteArray& path, double seconds, int width) override
    {
        // Noted before the answer is on its way, so a test sees the request even if the answer is
        // dropped.
        asked_->append(path);
        // A width of 128 gives 128 * 9 / 16 = 72 lines.
        QImage picture(width, width * 9 / 16, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        // The zero timer answers from the event loop, after request() has returned, as an engine
        // working in the background would. The lambda copies what it needs and does not hold this,
        // so the engine may be gone by then; the listener may not.
        QTimer::singleShot(0, [listener = listener_, path, seconds, picture] {
            listener->previewReady(path, seconds, picture);
        });
    }

private:
    VideoPreviewListener* listener_;
    QList<QByteArray>* asked_;
};

} // namespace

class ThumbnailsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void lookUp_data();
    void lookUp();
    void tooltip_data();
    void tooltip();
    void madeByTheEngine_data();
    void madeByTheEngine();
    void notAVideoIsNotedAndNotTriedAgain();
    void onlyTheEntryStillWantedIsMade();

private:
    // Makes a clip with ffmpeg in the test's folder; empty when ffmpeg cannot.
    QByteArray makeClip(const QString& name, const QString& size, int seconds);

    // Replaced for each test and each data row, so no thumbnail or failure note is carried from
    // one to the next.
    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray folder_;
    QByteArray thumbnails_;
};

// Both variables point into the temporary folder, which keeps the user's own thumbnail cache out
// of the test. The cache folder is not created here: whatever writes a thumbnail has to make it.
// thumbnails_ is where the tests expect it, under XDG_CACHE_HOME.
void ThumbnailsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    folder_ = QFile::encodeName(dir_->path());
    thumbnails_ = folder_ + "/cache/thumbnails";
    qputenv("HOME", folder_ + "/home");
    qputenv("XDG_CACHE_HOME", folder_ + "/cache");
}

void ThumbnailsTest::cleanup()
{
    // The factories set by the tests capture a local list by reference. Left in place, one would
    // write to a list that no longer exists when the next test asks for a picture.
    SetVideoPreviewFactory({});
    dir_.reset();
}

// The lavfi test source draws the frames itself, so no input file is needed; 4 seconds at 25
// frames a second are 100 frames. A failure is only logged and reported as an empty path, which
// lets the caller skip the test where ffmpeg is not usable.
QByteArray ThumbnailsTest::makeClip(const QString& name, const QString& size, int seconds)
{
    const QString path = dir_->filePath(name);
    QString error;
    if (!testing::RunFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path},
                            &error)) {
        qWarning("ffmpeg: %s", qPrintable(error));
        return {};
    }
    return QFile::encodeName(path);
}

void ThumbnailsTest::lookUp_data()
{
    QTest::addColumn<QByteArray>("written"); // normal, fail or nothing
    QTest::addColumn<qint64>("writtenMTime");
    QTest::addColumn<bool>("otherFile");
    // An int, so that a mismatch is printed with its two values.
    QTest::addColumn<int>("kind");
    const auto kind = [](ThumbnailLook::Kind k) { return static_cast<int>(k); };
    QTest::newRow("written by the rules")
        << QByteArray("normal") << kMTime << false << kind(ThumbnailLook::Kind::Found);
    // One second is enough: a key of 1699999999 does not fit a file of 1700000000.
    QTest::newRow("stale mtime") << QByteArray("normal") << kMTime - 1 << false
                                 << kind(ThumbnailLook::Kind::Missing);
    // The thumbnail lies at the film's own place in the cache but names other.mkv inside. A lookup
    // that relied on the place alone would accept it.
    QTest::newRow("another file's keys")
        << QByteArray("normal") << kMTime << true << kind(ThumbnailLook::Kind::Missing);
    QTest::newRow("none") << QByteArray() << kMTime << false << kind(ThumbnailLook::Kind::Missing);
    QTest::newRow("failure noted") << QByteArray("fail") << kMTime << false
                                   << kind(ThumbnailLook::Kind::Failed);
    QTest::newRow("failure of the file before it changed")
        << QByteArray("fail") << kMTime - 60 << false << kind(ThumbnailLook::Kind::Missing);
}

void ThumbnailsTest::lookUp()
{
    QFETCH(QByteArray, written);
    QFETCH(qint64, writtenMTime);
    QFETCH(bool, otherFile);
    QFETCH(int, kind);
    // The space and the # have to be escaped in a file URI; a bare # would start a fragment and
    // cut the name short.
    const QByteArray film = folder_ + "/films/a film #1.mkv";
    QVERIFY(WriteFile(film, "frames"));
    // Must follow the write, which sets the modification time to now. The fields are the access
    // time and the modification time, in that order.
    const utimbuf times{static_cast<time_t>(kMTime), static_cast<time_t>(kMTime)};
    QCOMPARE(::utime(film.constData(), &times), 0);
    const QByteArray uri = ThumbnailUri(film);
    // The place in the cache comes from uri and the key inside from keyUri, so a row can make the
    // two disagree.
    const QByteArray keyUri = otherFile ? ThumbnailUri(folder_ + "/films/other.mkv") : uri;
    QString error;
    if (written == "normal") {
        QImage picture(128, 72, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY2(SaveThumbnailFile(NormalThumbnailPath(thumbnails_, uri),
                                   ThumbnailPng(picture, keyUri, writtenMTime), &error),
                 qPrintable(error));
    } else if (written == "fail") {
        QVERIFY2(SaveThumbnailFile(FailedThumbnailPath(thumbnails_, uri), FailurePng(keyUri, writtenMTime),
                                   &error),
                 qPrintable(error));
    }
    const ThumbnailLook look = LookUpThumbnail(thumbnails_, film);
    QCOMPARE(static_cast<int>(look.kind), kind);
    // The URI and the time are filled in whatever the kind, so a caller that got Missing can go on
    // to make the thumbnail with them. The picture's path is set for Found alone.
    QCOMPARE(look.uri, uri);
    QCOMPARE(look.mtime, kMTime);
    QCOMPARE(look.picture,
             look.kind == ThumbnailLook::Kind::Found ? NormalThumbnailPath(thumbnails_, uri) : QByteArray());
}

void ThumbnailsTest::tooltip_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("tooltip");
    const QStringList story{QStringLiteral("/films/<b>&c.mkv"), QStringLiteral("watched")};
    // Without a picture the tooltip stays plain text: <b> and & are left as they are and the lines
    // are parted by a newline.
    QTest::newRow("no picture: the words alone")
        << QByteArray() << QStringLiteral("/films/<b>&c.mkv\nwatched");
    // With a picture the whole tooltip is markup, so the same words must be escaped, <b> becoming
    // &lt;b&gt;, and the newline becomes <br>. The pre style keeps runs of spaces in a file name.
    QTest::newRow("picture above the words")
        << QByteArray("/c/thumbnails/normal/0a.png")
        << QStringLiteral("<p><img src=\"file:///c/thumbnails/normal/0a.png\"></p>"
                          "<p style=\"white-space:pre\">/films/&lt;b&gt;&amp;c.mkv<br>watched</p>");
}

void ThumbnailsTest::tooltip()
{
    QFETCH(QByteArray, picture);
    QFETCH(QString, tooltip);
    const QString made =
        EntryTooltip({QStringLiteral("/films/<b>&c.mkv"), QStringLiteral("watched")}, picture);
    QCOMPARE(made, tooltip);
    if (!picture.isEmpty()) {
        // Qt guesses from the text whether a tooltip is markup. If this guess failed, the user
        // would read the tags instead of seeing the picture.
        QVERIFY(Qt::mightBeRichText(made));
    }
}

void ThumbnailsTest::madeByTheEngine_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<double>("length");
    QTest::addColumn<QSize>("thumbnail");
    // The long side becomes 128 and the other follows: 180 * 128 / 320 = 72. The tall clip swaps
    // the two, and 160x120 is reduced to 128x96.
    QTest::newRow("wide, length known") << QStringLiteral("320x180") << 4.0 << QSize(128, 72);
    QTest::newRow("tall") << QStringLiteral("180x320") << 4.0 << QSize(72, 128);
    // The early frame lies past the end: the first frame then.
    QTest::newRow("length not known, shorter than the early frame")
        << QStringLiteral("160x120") << 0.0 << QSize(128, 96);
}

void ThumbnailsTest::madeByTheEngine()
{
    QFETCH(QString, size);
    QFETCH(double, length);
    QFETCH(QSize, thumbnail);
    const QByteArray clip = makeClip(QStringLiteral("clip %1.mkv").arg(size), size, 4);
    if (clip.isEmpty()) {
        QSKIP("ffmpeg cannot make the clip");
    }
    // No factory is set here, so the pictures come from the default engine, unlike in the tests
    // with ScriptedPreview.
    BookThumbnails thumbnails(nullptr);
    QSignalSpy known(&thumbnails, &BookThumbnails::pictureKnown);
    thumbnails.want(clip, length);
    // wait() counts just the signals that arrive while it runs, so the answer has to come through
    // the event loop. One sent from inside want() would be in the spy and still time out here.
    QVERIFY(known.wait(30000));
    QCOMPARE(known.first().first().toByteArray(), clip);

    const QByteArray uri = ThumbnailUri(clip);
    const QByteArray expected = NormalThumbnailPath(thumbnails_, uri);
    QCOMPARE(thumbnails.pictureOf(clip), expected);
    const QImage picture(QFile::decodeName(expected));
    QCOMPARE(picture.text(QStringLiteral("Thumb::URI")), QString::fromLatin1(uri));
    // The clip was written a moment ago, so its time is read from the file instead of being a
    // fixed value.
    struct stat status = {};
    QCOMPARE(::stat(clip.constData(), &status), 0);
    QCOMPARE(picture.text(QStringLiteral("Thumb::MTime")), QString::number(status.st_mtime));
    QCOMPARE(picture.size(), thumbnail);
    // A picture, not a blank.
    QVERIFY(picture.pixelColor(picture.width() / 2, picture.height() / 2) !=
            picture.pixelColor(picture.width() / 8, picture.height() / 2));
    // For the owner alone, since a thumbnail shows what is in a film that may be private. The
    // folders also need the execute bit to be entered, hence 0700.
    QCOMPARE(ModeOf(expected), mode_t(0600));
    QCOMPARE(ModeOf(thumbnails_ + "/normal"), mode_t(0700));
    QCOMPARE(ModeOf(thumbnails_), mode_t(0700));
    // What another program computes for the same file finds it.
    QCOMPARE(static_cast<int>(LookUpThumbnail(thumbnails_, clip).kind),
             static_cast<int>(ThumbnailLook::Kind::Found));
}

void ThumbnailsTest::notAVideoIsNotedAndNotTriedAgain()
{
    const QByteArray film = folder_ + "/not a film.mkv";
    QVERIFY(WriteFile(film, "just words, no frames\n"));
    {
        // The inner block ends this object before the second one starts, so the note on disk is
        // all that can carry the failure over.
        BookThumbnails thumbnails(nullptr);
        QSignalSpy known(&thumbnails, &BookThumbnails::pictureKnown);
        thumbnails.want(film, 0.0);
        // The signal also comes when no picture could be made; an empty pictureOf() is what tells
        // the two outcomes apart.
        QVERIFY(known.wait(30000));
        QVERIFY(thumbnails.pictureOf(film).isEmpty());
    }
    const QByteArray uri = ThumbnailUri(film);
    const QByteArray failed = FailedThumbnailPath(thumbnails_, uri);
    QVERIFY(QFile::exists(QFile::decodeName(failed)));
    QVERIFY(!QFile::exists(QFile::decodeName(NormalThumbnailPath(thumbnails_, uri))));
    QCOMPARE(ModeOf(failed), mode_t(0600));

    // Another start, another book: the note is read and no picture is asked for.
    QList<QByteArray> asked;
    // Set after the first part, which needs the real engine to fail on the text file. This one
    // would answer with a picture, so a second try would show up both in asked and in pictureOf().
    SetVideoPreviewFactory([&asked](VideoPreviewListener* listener) {
        return std::make_unique<ScriptedPreview>(listener, &asked);
    });
    BookThumbnails again(nullptr);
    QSignalSpy known(&again, &BookThumbnails::pictureKnown);
    again.want(film, 0.0);
    QVERIFY(known.wait(5000));
    QVERIFY(again.pictureOf(film).isEmpty());
    QVERIFY(asked.isEmpty());
}

void ThumbnailsTest::onlyTheEntryStillWantedIsMade()
{
    const QByteArray first = folder_ + "/first.mkv";
    const QByteArray second = folder_ + "/second.mkv";
    QVERIFY(WriteFile(first, "frames"));
    QVERIFY(WriteFile(second, "frames"));
    QList<QByteArray> asked;
    SetVideoPreviewFactory([&asked](VideoPreviewListener* listener) {
        return std::make_unique<ScriptedPreview>(listener, &asked);
    });
    BookThumbnails thumbnails(nullptr);
    QSignalSpy known(&thumbnails, &BookThumbnails::pictureKnown);
    // The pointer passes over the first entry on its way to the second.
    thumbnails.want(first, 100.0);
    // No event loop runs between the two calls, so the second wish replaces the first before
    // anything was answered.
    thumbnails.want(second, 100.0);
    QVERIFY(known.wait(5000));
    QCOMPARE(known.first().first().toByteArray(), second);
    // The first entry did not even reach the engine; dropping its finished picture would not be
    // enough.
    QCOMPARE(asked, QList<QByteArray>{second});
    QCOMPARE(thumbnails.pictureOf(second), NormalThumbnailPath(thumbnails_, ThumbnailUri(second)));
    QVERIFY(thumbnails.pictureOf(first).isEmpty());

    // Known once, a picture is not looked for or made again.
    thumbnails.want(second, 100.0);
    // Gives a repeated signal or request time to arrive. Without the wait the two counts would be
    // checked before anything could go wrong.
    QTest::qWait(50);
    QCOMPARE(known.count(), 1);
    QCOMPARE(asked.size(), 1);
}

QTEST_MAIN(ThumbnailsTest)
#include "test_thumbnails.moc"
