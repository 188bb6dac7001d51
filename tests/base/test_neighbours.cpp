// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// A clip's neighbours in its folder: playable files only, in the order a viewer of a
// series expects, and none past either end.

#include "base/neighbours.h"

#include <QTest>

// Checks how a folder's files become a list that a viewer can step through. NaturallyBefore and
// IsPlayableName are tried alone over tables, where each ordering row puts the name that must sort
// first in the first column. The last test then takes one folder listing through PlayableInOrder
// and hands the result to NeighbourOf, which needs the list already filtered and sorted.
class NeighboursTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void naturalOrder_data();
    void naturalOrder();
    void playableNames_data();
    void playableNames();
    void neighbours();
};

void NeighboursTest::naturalOrder_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("numbers by value") << QByteArray("ep2.mkv") << QByteArray("ep10.mkv");
    QTest::newRow("leading zeros") << QByteArray("ep02.mkv") << QByteArray("ep3.mkv");
    QTest::newRow("case aside") << QByteArray("alpha.mkv") << QByteArray("Beta.mkv");
    QTest::newRow("season and episode") << QByteArray("S01E09.mkv") << QByteArray("s01e10.mkv");
    // Names that differ only in case still need a fixed order: 'E' is 0x45 and 'e' is 0x65, so the
    // upper case name comes first.
    QTest::newRow("same but for case, by bytes") << QByteArray("EP1.mkv") << QByteArray("ep1.mkv");
    QTest::newRow("same but for zeros, by bytes") << QByteArray("ep01.mkv") << QByteArray("ep1.mkv");
    QTest::newRow("shorter first") << QByteArray("ep1") << QByteArray("ep1.mkv");
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9 1.mkv") << QByteArray("caf\xe9 2.mkv");
    // Both numbers are above 18446744073709551615, the largest value of 64 bits, so the order
    // cannot come from converting the digits to such an integer.
    QTest::newRow("huge numbers") << QByteArray("99999999999999999998") << QByteArray("99999999999999999999");
}

void NeighboursTest::naturalOrder()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QVERIFY(NaturallyBefore(first, second));
    // A sort needs a strict order: never true both ways round, and false for a name against
    // itself.
    QVERIFY(!NaturallyBefore(second, first));
    QVERIFY(!NaturallyBefore(first, first));
}

void NeighboursTest::playableNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("playable");
    QTest::newRow("mkv") << QByteArray("film.mkv") << true;
    QTest::newRow("upper case") << QByteArray("FILM.MP4") << true;
    QTest::newRow("audio") << QByteArray("song.flac") << true;
    QTest::newRow("subtitles") << QByteArray("film.srt") << false;
    QTest::newRow("no extension") << QByteArray("mkv") << false;
    QTest::newRow("only an extension") << QByteArray(".mkv") << false;
    QTest::newRow("a text") << QByteArray("notes.txt") << false;
}

void NeighboursTest::playableNames()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, playable);
    QCOMPARE(IsPlayableName(name), playable);
}

void NeighboursTest::neighbours()
{
    const QList<QByteArray> files =
        PlayableInOrder({"ep10.mkv", "ep2.mkv", "ep1.mkv", "ep1.srt", ".ep3.mkv", "cover.jpg", "Ep3.MKV"});
    // Of seven names four stay: the subtitles, the cover and the hidden .ep3.mkv drop out, and
    // Ep3.MKV keeps its spelling while sorting between 2 and 10.
    QCOMPARE(files, (QList<QByteArray>{"ep1.mkv", "ep2.mkv", "Ep3.MKV", "ep10.mkv"}));
    QCOMPARE(NeighbourOf(files, "ep2.mkv", 1), QByteArray("Ep3.MKV"));
    QCOMPARE(NeighbourOf(files, "ep2.mkv", -1), QByteArray("ep1.mkv"));
    QCOMPARE(NeighbourOf(files, "ep10.mkv", 1), QByteArray());
    QCOMPARE(NeighbourOf(files, "ep1.mkv", -1), QByteArray());
    // A name that is not in the list has no neighbour, and gives the same empty result as a step
    // past either end.
    QCOMPARE(NeighbourOf(files, "gone.mkv", 1), QByteArray());
}

QTEST_GUILESS_MAIN(NeighboursTest)
#include "test_neighbours.moc"
