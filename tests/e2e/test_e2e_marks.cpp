// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book's marks in the real program, driven from outside: a film played from
// the book to its end, one left part of the way, a re-watch, and a file moved away,
// seen in screenshots of the book and its status line and in the files left behind.

#include "base/thumbnailcache.h"
#include "base/version.h"
#include "controls/twips.h"
#include "player/windowfit.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
const QString kBookTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book");
constexpr int kButtonHeight = 22;

QString Artifact(const QString& name)
{
    return QDir(ArtifactsFolder()).filePath(name);
}

// The rows of the book's list as a screenshot of the book shows them, found from the
// selected first row's highlight: where each row starts and how high it is.
struct ListRows
{
    int left = 0;
    int top = 0;
    int height = 0;
    int right = 0;

    QRect mark(int row) const { return {left + 1, top + row * height + 1, height - 2, height - 2}; }
    QRect title(int row) const { return {left + height, top + row * height, 200, height}; }
};

ListRows FindRows(const QImage& shot)
{
    ListRows rows;
    const int probeX = shot.width() - 60;
    int y = Twips(330) + Twips(120) + 8;
    // The selection's colour, whatever its shading: far more blue than red.
    const auto highlight = [&shot](int x, int y) {
        const QRgb pixel = shot.pixel(x, y);
        return qBlue(pixel) > qRed(pixel) + 60;
    };
    while (y > 0 && highlight(probeX, y - 1)) {
        --y;
    }
    rows.top = y;
    while (y < shot.height() && highlight(probeX, y)) {
        ++y;
    }
    rows.height = y - rows.top;
    int x = Twips(240);
    while (x < probeX && !highlight(x, rows.top + rows.height / 2)) {
        ++x;
    }
    rows.left = x;
    rows.right = probeX;
    return rows;
}

} // namespace

class MarksJourneyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void marksOfWhatWasPlayedAndWhatWentAway();

private:
    std::unique_ptr<XSession> x_;
};

void MarksJourneyTest::initTestCase()
{
    x_ = std::make_unique<XSession>(1280, 1024);
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
}

void MarksJourneyTest::marksOfWhatWasPlayedAndWhatWentAway()
{
    QTemporaryDir clips;
    const QStringList names{QStringLiteral("short.mp4"), QStringLiteral("long.mp4"),
                            QStringLiteral("gone.mp4")};
    const QList<int> seconds{20, 30, 20};
    for (int index = 0; index < names.size(); ++index) {
        QString error;
        QVERIFY2(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=10", "-t",
                            QString::number(seconds.at(index)), "-g", "10", "-pix_fmt", "yuv420p",
                            clips.filePath(names.at(index))},
                           &error),
                 qPrintable(error));
    }
    InstalledCopy copy;
    const QByteArray list = "Short\r\n" + QFile::encodeName(clips.filePath(names.at(0))) +
                            "\r\n\r\nLong\r\n" + QFile::encodeName(clips.filePath(names.at(1))) +
                            "\r\n\r\nGone\r\n" + QFile::encodeName(clips.filePath(names.at(2))) + "\r\n\r\n";
    {
        QFile file(copy.filePath(QStringLiteral("movies.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(list);
    }
    QTemporaryDir cache;
    QProcessEnvironment environment = x_->environment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache.path());
    QProcess flickbin;
    flickbin.setProcessEnvironment(environment);
    flickbin.start(copy.executable(), {});
    QVERIFY(flickbin.waitForStarted());
    const QString player = x_->waitForWindow(kPlayerTitle);
    QVERIFY(!player.isEmpty());
    x_->click(player, CentreOf({600, 120, 360, 330}));
    const QString book = x_->waitForWindow(kBookTitle);
    QVERIFY(!book.isEmpty());
    x_->click(book, QPoint(Twips(240) + 40, Twips(330) + Twips(120) + 8));
    QTest::qWait(500);
    QVERIFY(x_->screenshot(Artifact(QStringLiteral("marks-none.png")), book));
    const QImage none(Artifact(QStringLiteral("marks-none.png")));
    const ListRows rows = FindRows(none);
    QVERIFY2(rows.height >= 10, qPrintable(QString::number(rows.height)));

    const QSize fitted = FittedWindowSize(QSize(320, 240 + Twips(345)), kButtonHeight);
    const auto view = [&](const QString& keys) {
        x_->run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), book});
        if (!keys.isEmpty()) {
            x_->key(keys);
        }
        x_->key(QStringLiteral("Return"));
        QTRY_COMPARE_WITH_TIMEOUT(x_->windowGeometry(player).size(), fitted, 10000);
        QTest::qWait(1500);
    };
    // Short played to its end.
    view({});
    x_->key(QStringLiteral("shift+Right"));
    QTest::qWait(1000);
    // Long left part of the way, at 15 s.
    view(QStringLiteral("Down"));
    for (int press = 0; press < 3; ++press) {
        x_->key(QStringLiteral("Right"));
    }
    QTest::qWait(500);
    // Short again from its start, on to 10 s: still watched.
    view(QStringLiteral("Up"));
    x_->key(QStringLiteral("Right"));
    x_->key(QStringLiteral("Right"));
    QTest::qWait(500);
    // Gone moved away; the book, back at the front, looks again.
    QVERIFY(QFile::rename(clips.filePath(names.at(2)), clips.filePath(QStringLiteral("elsewhere.mp4"))));
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), book});
    QTest::qWait(1000);
    QVERIFY(x_->screenshot(Artifact(QStringLiteral("marks-after-playing.png")), book));
    const QImage marked(Artifact(QStringLiteral("marks-after-playing.png")));
    for (int row = 0; row < 3; ++row) {
        QVERIFY2(marked.copy(rows.mark(row)) != none.copy(rows.mark(row)),
                 qPrintable(QStringLiteral("no mark on row %1").arg(row)));
    }
    // The moved file's title is greyed; the one left part of the way is as it was.
    QCOMPARE(marked.copy(rows.title(1)), none.copy(rows.title(1)));
    QVERIFY2(marked.copy(rows.title(2)) != none.copy(rows.title(2)),
             "the missing file's title is not greyed");

    // Selected by keys, each entry tells its story in the status line.
    const QRect band(Twips(240), Twips(330) + Twips(1695) + 1, 600, Twips(240) - 3);
    x_->key(QStringLiteral("Down"));
    QTest::qWait(300);
    QVERIFY(x_->screenshot(Artifact(QStringLiteral("marks-status-long.png")), book));
    x_->key(QStringLiteral("Down"));
    QTest::qWait(300);
    QVERIFY(x_->screenshot(Artifact(QStringLiteral("marks-status-gone.png")), book));
    QVERIFY2(QImage(Artifact(QStringLiteral("marks-status-long.png"))).copy(band) !=
                 QImage(Artifact(QStringLiteral("marks-status-gone.png"))).copy(band),
             "the status line tells nothing of the entry");

    // The entries selected have their thumbnails in the desktop's cache, where file
    // managers look; the one whose file went away has none.
    const QByteArray thumbnails = QFile::encodeName(cache.path()) + "/thumbnails";
    const auto thumbnail = [&](const QString& name) {
        return QFile::decodeName(
            NormalThumbnailPath(thumbnails, ThumbnailUri(QFile::encodeName(clips.filePath(name)))));
    };
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(thumbnail(names.at(0))), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(thumbnail(names.at(1))), 20000);
    QVERIFY(!QFile::exists(thumbnail(names.at(2))));
    const QImage shortThumbnail(thumbnail(names.at(0)));
    QCOMPARE(shortThumbnail.size(), QSize(128, 96));
    QCOMPARE(shortThumbnail.text(QStringLiteral("Thumb::URI")),
             QString::fromLatin1(ThumbnailUri(QFile::encodeName(clips.filePath(names.at(0))))));
    // The tooltip of the first entry, with its picture, for a person to look at.
    const QRect bookPlace = x_->windowGeometry(book);
    x_->run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(bookPlace.x() + rows.left + 60),
             QString::number(bookPlace.y() + rows.top + rows.height / 2)});
    QTest::qWait(2000);
    QVERIFY(x_->screenshot(Artifact(QStringLiteral("marks-tooltip-thumbnail.png"))));

    // The exit button of the player ends the program.
    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), player});
    x_->click(player, CentreOf({1080, 120, 360, 330}));
    QVERIFY(flickbin.waitForFinished(10000));
    QCOMPARE(flickbin.exitCode(), 0);

    QFile file(copy.filePath(QStringLiteral("movies.txt")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), list);
    QFile resume(copy.filePath(QStringLiteral("flickbin.resume")));
    QVERIFY(resume.open(QIODevice::ReadOnly));
    const QByteArray kept = resume.readAll();
    const auto name = [&clips, &names](int index) {
        return QFile::encodeName(clips.filePath(names.at(index))).toPercentEncoding("/");
    };
    QVERIFY2(kept.contains("clip 10.000 watched=1 length=20.000 " + name(0) + "\r\n"), kept.constData());
    QVERIFY2(kept.contains("clip 15.000 length=30.000 " + name(1) + "\r\n"), kept.constData());
}

QTEST_GUILESS_MAIN(MarksJourneyTest)
#include "test_e2e_marks.moc"
