// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// A film played from the movie book has the book's entries as its neighbours, stepping
// over those whose files the book found missing.

#include "player/clipneighbours.h"

#include <QSignalSpy>
#include <QTest>

using Paths = QList<QByteArray>;

class ClipNeighboursTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bookNeighboursStepOverMissingFiles_data();
    void bookNeighboursStepOverMissingFiles();
};

void ClipNeighboursTest::bookNeighboursStepOverMissingFiles_data()
{
    QTest::addColumn<Paths>("paths");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("next");
    const Paths all{"/a", "/b", "/c", "/d", "/e"};
    QTest::newRow("all there") << all << 2 << 1 << 3;
    QTest::newRow("first") << all << 0 << -1 << 1;
    QTest::newRow("last") << all << 4 << 3 << -1;
    QTest::newRow("missing on both sides") << Paths{"/a", {}, "/c", {}, "/e"} << 2 << 0 << 4;
    QTest::newRow("only missing before") << Paths{{}, {}, "/c", "/d"} << 2 << -1 << 3;
    QTest::newRow("only missing after") << Paths{"/a", "/b", "/c", {}, {}} << 2 << 1 << -1;
}

void ClipNeighboursTest::bookNeighboursStepOverMissingFiles()
{
    QFETCH(Paths, paths);
    QFETCH(int, position);
    QFETCH(int, previous);
    QFETCH(int, next);
    ClipNeighbours neighbours;
    neighbours.setClipInBook(paths, position);
    QCOMPARE(neighbours.bookPosition(-1), previous);
    QCOMPARE(neighbours.bookPosition(1), next);
    QCOMPARE(neighbours.neighbour(-1), previous < 0 ? QByteArray() : paths.at(previous));
    QCOMPARE(neighbours.neighbour(1), next < 0 ? QByteArray() : paths.at(next));
    // A clip opened elsewhere has no place in the book.
    neighbours.clear();
    QCOMPARE(neighbours.bookPosition(1), -1);
}

QTEST_GUILESS_MAIN(ClipNeighboursTest)
#include "test_clipneighbours.moc"
