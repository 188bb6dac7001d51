// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie book's store of entries, without a window: what adding and deleting leave in
// the file, the path table and the print, with the part of the file the book does not
// show kept as read.

#include "book/bookentries.h"
#include "book/bookprinter.h"
#include "book/movielist.h"

#include <QTest>

#include <array>

namespace {

// Four slots stand for the path table: enough to see one emptied after a deletion.
using Paths = std::array<QByteArray, 4>;

} // namespace

class BookEntriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changes_data();
    void changes();
    void savedStateFollowsTheContent();
};

void BookEntriesTest::changes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("shownSlots");
    // "+T" adds title T with path /m/T, "-n" deletes shown entry n.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("printed");

    const QByteArray abc = "A\r\n/m/A\r\n\r\nB\r\n/m/B\r\n\r\nC\r\n/m/C\r\n\r\n";
    QTest::newRow("add to an empty book")
        << QByteArray() << 4 << QStringList{"+A", "+B"} << QByteArray("A\r\n/m/A\r\n\r\nB\r\n/m/B\r\n\r\n")
        << QStringList{"A", "--------  /m/A", "B", "--------  /m/B"};
    QTest::newRow("delete in the middle")
        << abc << 4 << QStringList{"-1"} << QByteArray("A\r\n/m/A\r\n\r\nC\r\n/m/C\r\n\r\n")
        << QStringList{"A", "--------  /m/A", "C", "--------  /m/C"};
    QTest::newRow("delete the last") << abc << 4 << QStringList{"-2"}
                                     << QByteArray("A\r\n/m/A\r\n\r\nB\r\n/m/B\r\n\r\n")
                                     << QStringList{"A", "--------  /m/A", "B", "--------  /m/B"};
    QTest::newRow("delete all, add again")
        << abc << 4 << QStringList{"-0", "-0", "-0", "+D"} << QByteArray("D\r\n/m/D\r\n\r\n")
        << QStringList{"D", "--------  /m/D"};
    // Third lines move with their entries; what follows the stop stays after them, as read.
    QTest::newRow("third lines and the unread tail kept")
        << QByteArray("A\n/m/A\nnote a\nB\r/m/B\rnote b\r\r\n# to buy\nMetropolis\n") << 4
        << QStringList{"-0", "+D"}
        << QByteArray("B\r\n/m/B\r\nnote b\r\nD\r\n/m/D\r\n\r\n\r\n# to buy\nMetropolis\n")
        << QStringList{"B", "--------  /m/B", "D", "--------  /m/D"};
    // Entries beyond the shown ones are neither shown nor printed, and stay after them.
    QTest::newRow("entries beyond the shown ones kept")
        << abc + "E\r\n/m/E\r\n\r\n"
        << 2 << QStringList{"-0", "+D"}
        << QByteArray("B\r\n/m/B\r\n\r\nD\r\n/m/D\r\n\r\nC\r\n/m/C\r\n\r\nE\r\n/m/E\r\n\r\n")
        << QStringList{"B", "--------  /m/B", "D", "--------  /m/D"};
}

void BookEntriesTest::changes()
{
    QFETCH(QByteArray, file);
    QFETCH(int, shownSlots);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, printed);

    QByteArray tail;
    const QList<MovieEntry> read = ReadMovieList(file, &tail);
    BookEntries entries;
    entries.load(read, tail, shownSlots);
    QCOMPARE(entries.fileContent(), WriteMovieList(read, tail));
    for (const QString& step : std::as_const(steps)) {
        if (step.startsWith(QLatin1Char('+'))) {
            QVERIFY(!entries.isFull());
            const QByteArray title = step.mid(1).toUtf8();
            entries.append({title, "/m/" + title});
        } else {
            entries.remove(step.mid(1).toInt());
        }
    }
    QCOMPARE(entries.fileContent(), written);
    QCOMPARE(CatalogueLines(entries.shown()), printed);

    // The path table holds the shown entries' paths by index, and nothing after them:
    // a deleted entry's path never lingers in a slot.
    Paths paths;
    paths.fill("stale");
    entries.writePaths(paths);
    for (int i = 0; i < static_cast<int>(paths.size()); ++i) {
        QCOMPARE(paths.at(i), i < entries.count() ? entries.at(i).path : QByteArray());
    }
    QCOMPARE(entries.count() * 2, printed.size());
}

void BookEntriesTest::savedStateFollowsTheContent()
{
    BookEntries entries;
    entries.load({{"A", "/m/A"}, {"B", "/m/B"}, {"C", "/m/C"}}, "\r\nafter\r\n", 2);
    QVERIFY(entries.isFull());
    QVERIFY(!entries.unsaved());
    entries.remove(0);
    QVERIFY(entries.unsaved());
    entries.append({"A", "/m/A"});
    QVERIFY(entries.unsaved()); // the order differs
    // Back to what the file holds: nothing to write.
    entries.remove(0);
    entries.remove(0);
    entries.append({"A", "/m/A"});
    entries.append({"B", "/m/B"});
    QVERIFY(!entries.unsaved());
    entries.remove(1);
    entries.markSaved();
    QVERIFY(!entries.unsaved());
    QCOMPARE(entries.all(), (QList<MovieEntry>{{"A", "/m/A"}, {"C", "/m/C"}}));

    // A path changed in the table is its entry's; the slots after the shown ones are not
    // entries, and the entries beyond are not in the table.
    Paths paths;
    entries.writePaths(paths);
    paths.fill("/elsewhere");
    entries.takePaths(paths);
    QVERIFY(entries.unsaved());
    QCOMPARE(entries.all(), (QList<MovieEntry>{{"A", "/elsewhere"}, {"C", "/m/C"}}));
}

QTEST_GUILESS_MAIN(BookEntriesTest)

#include "test_bookentries.moc"
