// The movie book on list files far beyond what a user types: 100,000 lines, a line
// of 10 MB, NUL and other bytes that are not text, line ends of every kind. Each is
// loaded by the reading rules, shown, and written back when the book closes with
// nothing lost: every entry read is written again, byte for byte, the ones beyond
// what the book can show included.

#include "app/globals.h"
#include "app/lines.h"
#include "book/config.h"
#include "book/movielist.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using namespace testing;

namespace {

const QString kMovieFile = QStringLiteral("movies.txt");
constexpr qint64 kFrozenMs = 5000;

QByteArray Canonical(int entries, const QByteArray& stem)
{
    QList<MovieEntry> list;
    list.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        list.append({stem + ' ' + QByteArray::number(i), "/films/" + stem + QByteArray::number(i) + ".mkv"});
    }
    return WriteMovieList(list);
}

} // namespace

class LargeMovieListsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadedAndWrittenBackWhole_data();
    void loadedAndWrittenBackWhole();
};

void LargeMovieListsTest::loadedAndWrittenBackWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    // Whether the file is already in the form the book writes, so that it must come
    // back byte for byte; otherwise the entries must.
    QTest::addColumn<bool>("canonical");
    QTest::addColumn<int>("shown");

    // 33,334 entries: 100,002 lines.
    QTest::newRow("100,000 lines") << Canonical(33334, "Movie") << true << kMovieSlots;

    const QByteArray huge(10 * 1024 * 1024, 'x');
    QTest::newRow("a title of 10 MB")
        << QByteArray("First\r\n/films/first.mkv\r\n\r\n" + huge +
                      "\r\n/films/huge.mkv\r\n\r\nLast\r\n/films/last.mkv\r\n\r\n")
        << true << 3;
    QTest::newRow("a path of 10 MB") << QByteArray("First\r\n/" + huge +
                                                   "\r\n\r\nLast\r\n/films/last.mkv\r\n\r\n")
                                     << true << 2;
    QTest::newRow("a third line of 10 MB")
        << QByteArray("First\r\n/films/first.mkv\r\n" + huge + "\r\nLast\r\n/films/last.mkv\r\n\r\n") << false
        << 2;

    QByteArray binary;
    for (int i = 0; i < 200; ++i) {
        binary += "Title\0with NUL " + QByteArray::number(i) + "\r\n";
        binary += QByteArray("/films/\0\x01\x7f\x80\xff\xfe", 13) + QByteArray::number(i) + "\r\n\r\n";
    }
    binary.replace("Title", QByteArray("Title\0", 6));
    QTest::newRow("NUL and other bytes that are not text") << binary << true << 200;

    QByteArray mixed;
    for (int i = 0; i < 3000; ++i) {
        const char* end = i % 3 == 0 ? "\n" : (i % 3 == 1 ? "\r" : "\r\n");
        mixed += "Mixed " + QByteArray::number(i) + end + "/m/" + QByteArray::number(i) + end + "third" + end;
    }
    QTest::newRow("3,000 entries, mixed line ends, text in third lines") << mixed << false << kMovieSlots;

    QTest::newRow("100,000 empty lines")
        << QByteArray(100000 * 2, '\r').replace("\r\r", "\r\n") << false << 0;
    QTest::newRow("one line of 10 MB, no line end") << huge << false << 0;
}

void LargeMovieListsTest::loadedAndWrittenBackWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, canonical);
    QFETCH(int, shown);
    TempProgramFolder folder;
    RecordingMessageBoxes messages;
    folder.write(kMovieFile, content);
    const QList<MovieEntry> expected = ReadMovieList(content);

    QElapsedTimer clock;
    clock.start();
    QPointer<config> book = new config(nullptr);
    // A row that fails midway leaves no window behind for the next.
    const auto discard = qScopeGuard([&book] { delete book.data(); });
    book->show();
    QVERIFY(QTest::qWaitForWindowExposed(book));
    const qint64 loaded = clock.restart();
    QCOMPARE(book->List1()->count(), shown);
    QCOMPARE(book->entries(), expected);
    if (expected.size() > kMovieSlots) {
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown.constFirst().kind, QStringLiteral("notice"));
    } else {
        QCOMPARE(messages.shown.size(), 0);
    }
    // The display shows the first entry's title as the file holds it.
    if (shown > 0) {
        QCOMPARE(book->List1()->item(0)->text(), ListedTitle(expected.constFirst().title));
    }

    book->close();
    QTRY_VERIFY(book.isNull());
    const qint64 saved = clock.elapsed();
    const QByteArray written = folder.read(kMovieFile);
    QCOMPARE(ReadMovieList(written), expected);
    if (canonical) {
        QVERIFY(written == content);
    }
    QCOMPARE(messages.shown.size(), expected.size() > kMovieSlots ? 1 : 0);
    qInfo("%lld bytes, %lld entries: loaded and shown in %lld ms, saved in %lld ms",
          static_cast<long long>(content.size()), static_cast<long long>(expected.size()),
          static_cast<long long>(loaded), static_cast<long long>(saved));
    // Not a speed goal but a hang guard: every row loads and shows in tens of
    // milliseconds when nothing is wrong; a window that stays frozen for seconds
    // while it opens is one the user takes for hung.
    QVERIFY2(loaded < kFrozenMs,
             qPrintable(QStringLiteral("the movie book was frozen for %1 ms while it opened").arg(loaded)));
}

QTEST_MAIN(LargeMovieListsTest)

#include "test_large_movie_lists.moc"
