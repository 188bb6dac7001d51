// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book on list files far beyond what a user types: 100,000 lines, a line
// of 10 MB, NUL and other bytes that are not text, line ends of every kind. Each is
// loaded by the reading rules and shown; closed unchanged it is not written at all,
// and after a deletion it is written back with nothing else lost: every other entry
// read is written again, byte for byte, the ones beyond what the book can show and
// the part after where reading stopped included.

#include "base/globals.h"
#include "base/lines.h"
#include "book/config.h"
#include "book/movielist.h"
#include "controls/toolbutton.h"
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
    QTest::addColumn<int>("shown");
    // Plain notices at load: entries beyond what the book shows, a part after the stop.
    QTest::addColumn<int>("notices");

    // 33,334 entries: 100,002 lines.
    QTest::newRow("100,000 lines") << Canonical(33334, "Movie") << kMovieSlots << 1;

    const QByteArray huge(10 * 1024 * 1024, 'x');
    QTest::newRow("a title of 10 MB")
        << QByteArray("First\r\n/films/first.mkv\r\n\r\n" + huge +
                      "\r\n/films/huge.mkv\r\n\r\nLast\r\n/films/last.mkv\r\n\r\n")
        << 3 << 0;
    QTest::newRow("a path of 10 MB") << QByteArray("First\r\n/" + huge +
                                                   "\r\n\r\nLast\r\n/films/last.mkv\r\n\r\n")
                                     << 2 << 0;
    QTest::newRow("a third line of 10 MB")
        << QByteArray("First\r\n/films/first.mkv\r\n" + huge + "\r\nLast\r\n/films/last.mkv\r\n\r\n") << 2
        << 0;

    QByteArray binary;
    for (int i = 0; i < 200; ++i) {
        binary += "Title\0with NUL " + QByteArray::number(i) + "\r\n";
        binary += QByteArray("/films/\0\x01\x7f\x80\xff\xfe", 13) + QByteArray::number(i) + "\r\n\r\n";
    }
    binary.replace("Title", QByteArray("Title\0", 6));
    QTest::newRow("NUL and other bytes that are not text") << binary << 200 << 0;

    QByteArray mixed;
    for (int i = 0; i < 3000; ++i) {
        const char* end = i % 3 == 0 ? "\n" : (i % 3 == 1 ? "\r" : "\r\n");
        mixed += "Mixed " + QByteArray::number(i) + end + "/m/" + QByteArray::number(i) + end + "third" + end;
    }
    QTest::newRow("3,000 entries, mixed line ends, text in third lines") << mixed << kMovieSlots << 1;

    QTest::newRow("100,000 empty lines") << QByteArray(100000 * 2, '\r').replace("\r\r", "\r\n") << 0 << 0;
    QTest::newRow("one line of 10 MB, no line end") << huge << 0 << 1;
}

void LargeMovieListsTest::loadedAndWrittenBackWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(int, shown);
    QFETCH(int, notices);
    TempProgramFolder folder;
    RecordingMessageBoxes messages;
    folder.write(kMovieFile, content);
    QByteArray tail;
    const QList<MovieEntry> expected = ReadMovieList(content, &tail);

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
    QCOMPARE(messages.shown.size(), notices);
    for (const auto& notice : messages.shown) {
        QCOMPARE(notice.kind, QStringLiteral("notice"));
    }
    // The display shows the first entry's title as the file holds it.
    if (shown > 0) {
        QCOMPARE(book->List1()->item(0)->text(), ListedTitle(expected.constFirst().title));
    }

    // Closed unchanged, the file is not written.
    book->close();
    QTRY_VERIFY(book.isNull());
    QVERIFY(folder.read(kMovieFile) == content);
    QCOMPARE(messages.shown.size(), notices);

    // A deletion writes every other entry and the tail back.
    book = new config(nullptr);
    qint64 saved = 0;
    if (shown > 0) {
        book->List1()->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        clock.restart();
        book->CUAToolButton(3)->click();
        saved = clock.elapsed();
    }
    book->close();
    QTRY_VERIFY(book.isNull());
    const QByteArray written = folder.read(kMovieFile);
    QByteArray writtenTail;
    QCOMPARE(ReadMovieList(written, &writtenTail), shown > 0 ? expected.mid(1) : expected);
    QVERIFY(writtenTail == tail);
    if (shown == 0) {
        QVERIFY(written == content);
    }
    QCOMPARE(messages.shown.size(), 2 * notices + (shown > 0 ? 1 : 0));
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
