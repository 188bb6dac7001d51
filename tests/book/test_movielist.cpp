// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The movie list file format: reading rules, writing, and the round trip that keeps
// every byte a user put in the file.

#include "book/movielist.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<MovieEntry>)

namespace {

QList<MovieEntry> Entries(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QList<MovieEntry> list;
    for (const auto& [title, path] : pairs) {
        list.append({QByteArray(title), QByteArray(path)});
    }
    return list;
}

MovieEntry Noted(const char* title, const char* path, const char* third)
{
    return {QByteArray(title), QByteArray(path), QByteArray(third)};
}

} // namespace

class MovieListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void writing();
    void unchangedContentWrittenBackByteForByte_data();
    void unchangedContentWrittenBackByteForByte();
    void roundTripKeepsEveryReadEntry_data();
    void roundTripKeepsEveryReadEntry();
    void tailHoldsText();
    void listedTitle_data();
    void listedTitle();
};

void MovieListTest::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<MovieEntry>>("expected");
    QTest::addColumn<QByteArray>("tail"); // where reading stopped, to the end

    QTest::newRow("empty file") << QByteArray() << QList<MovieEntry>() << QByteArray();
    QTest::newRow("two entries, CR LF")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n/m/two.mp4\r\n\r\n")
        << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}}) << QByteArray();
    QTest::newRow("LF only") << QByteArray("One\n/m/one.mkv\n\nTwo\n/m/two.mp4\n\n")
                             << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}}) << QByteArray();
    QTest::newRow("CR only") << QByteArray("One\r/m/one.mkv\r\rTwo\r/m/two.mp4\r\r")
                             << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}}) << QByteArray();
    QTest::newRow("mixed line ends") << QByteArray("One\r\n/m/one.mkv\n\rTwo\r/m/two.mp4\r\n")
                                     << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}})
                                     << QByteArray();
    QTest::newRow("last entry without its third line")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n/m/two.mp4\r\n")
        << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}}) << QByteArray();
    QTest::newRow("last path without its line end")
        << QByteArray("One\r\n/m/one.mkv") << Entries({{"One", "/m/one.mkv"}}) << QByteArray();
    QTest::newRow("title as the last line") << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n")
                                            << Entries({{"One", "/m/one.mkv"}}) << QByteArray("Two\r\n");
    QTest::newRow("title as the last line, no line end")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo") << Entries({{"One", "/m/one.mkv"}})
        << QByteArray("Two");
    QTest::newRow("only a title") << QByteArray("Alone\r\n") << QList<MovieEntry>()
                                  << QByteArray("Alone\r\n");
    QTest::newRow("empty line ends the list")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\n\r\nTwo\r\n/m/two.mp4\r\n\r\n")
        << Entries({{"One", "/m/one.mkv"}}) << QByteArray("\r\nTwo\r\n/m/two.mp4\r\n\r\n");
    // The tail starts at the line that stopped reading, not inside the line end before it.
    QTest::newRow("empty LF line after a CR LF third line")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\n\nTwo\n") << Entries({{"One", "/m/one.mkv"}})
        << QByteArray("\nTwo\n");
    QTest::newRow("empty first line") << QByteArray("\r\nOne\r\n/m/one.mkv\r\n\r\n") << QList<MovieEntry>()
                                      << QByteArray("\r\nOne\r\n/m/one.mkv\r\n\r\n");
    QTest::newRow("blank title kept")
        << QByteArray("   \r\n/m/blank.mkv\r\n\r\n") << Entries({{"   ", "/m/blank.mkv"}}) << QByteArray();
    QTest::newRow("third line kept whatever it holds")
        << QByteArray("One\r\n/m/one.mkv\r\nnot empty\r\nTwo\r\n/m/two.mp4\r\n\r\n")
        << QList<MovieEntry>{Noted("One", "/m/one.mkv", "not empty"), Noted("Two", "/m/two.mp4", "")}
        << QByteArray();
    QTest::newRow("empty path") << QByteArray("One\r\n\r\n\r\n") << Entries({{"One", ""}}) << QByteArray();
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray("Caf\xe9 \xff\xfe\r\n/m/caf\xe9\x80.mkv\r\n\r\n")
        << Entries({{"Caf\xe9 \xff\xfe", "/m/caf\xe9\x80.mkv"}}) << QByteArray();
    QTest::newRow("NUL and tab inside a line")
        << QByteArray("A\tB\0C\r\n/m/x\0y\r\n\0\r\n", 18)
        << QList<MovieEntry>{{QByteArray("A\tB\0C", 5), QByteArray("/m/x\0y", 6), QByteArray("\0", 1)}}
        << QByteArray();
}

void MovieListTest::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<MovieEntry>, expected);
    QFETCH(QByteArray, tail);
    QByteArray readTail = "not cleared";
    QCOMPARE(ReadMovieList(file, &readTail), expected);
    QCOMPARE(readTail, tail);
    QCOMPARE(ReadMovieList(file), expected);
}

void MovieListTest::writing()
{
    QCOMPARE(WriteMovieList({}), QByteArray());
    QCOMPARE(WriteMovieList(Entries({{"One", "/m/one.mkv"}, {"  ", ""}})),
             QByteArray("One\r\n/m/one.mkv\r\n\r\n  \r\n\r\n\r\n"));
    // A third line and the tail as they were read; the tail's line ends are its own.
    QCOMPARE(WriteMovieList({Noted("One", "/m/one.mkv", "seen twice")}, "\nLost?\r"),
             QByteArray("One\r\n/m/one.mkv\r\nseen twice\r\n\nLost?\r"));
    QCOMPARE(WriteMovieList({}, "Alone"), QByteArray("Alone"));
}

void MovieListTest::unchangedContentWrittenBackByteForByte_data()
{
    // Files in the form the book writes (CR LF), each with something a hand edit puts
    // there that is not part of the Part's three-line form: none of it may be lost.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entries");
    QTest::newRow("a blank line inside")
        << QByteArray("Alpha\r\n/m/a\r\n\r\n\r\nBeta\r\n/m/b\r\n\r\nGamma\r\n/m/g\r\n\r\n") << 1;
    QTest::newRow("text on third lines")
        << QByteArray("Alpha\r\n/m/a\r\nbought 1998\r\nBeta\r\n/m/b\r\n\xe9t\xe9\r\n") << 2;
    QTest::newRow("a tail after a stop")
        << QByteArray("Alpha\r\n/m/a\r\n\r\n\r\n\r\n# my notes\r\nanything\n\rat all") << 1;
    QTest::newRow("a title with nothing after it") << QByteArray("Alpha\r\n/m/a\r\n\r\nOmega\r\n") << 1;
    QTest::newRow("only a title, no line end") << QByteArray("Omega") << 0;
}

void MovieListTest::unchangedContentWrittenBackByteForByte()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entries);
    QByteArray tail;
    const QList<MovieEntry> read = ReadMovieList(file, &tail);
    QCOMPARE(read.size(), entries);
    QCOMPARE(WriteMovieList(read, tail), file);
}

void MovieListTest::roundTripKeepsEveryReadEntry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("tidy") << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n/m/two.mp4\r\n\r\n");
    QTest::newRow("ragged") << QByteArray("One\n/m/one.mkv\rjunk\r\nTwo\r\r\n\r\n\rTail");
    QTest::newRow("8-bit") << QByteArray("\xe9\xe8\r\n\xff/\x80\r\n\r\n\x81\r\n\r\n");
    QTest::newRow("title last") << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n");
    QTest::newRow("tail after LF lines") << QByteArray("One\n/m/one.mkv\nnote\n\nTwo\n/m/two\n");
    QTest::newRow("tail after CR lines") << QByteArray("One\r/m/one.mkv\r\r\rTwo\r");
}

void MovieListTest::roundTripKeepsEveryReadEntry()
{
    QFETCH(QByteArray, file);
    QByteArray tail;
    const QList<MovieEntry> read = ReadMovieList(file, &tail);
    for (const MovieEntry& entry : read) {
        QVERIFY(IsStorableEntry(entry));
    }
    // The entries in the tidy form, then the tail: read again, reading stops at the
    // same line and the tail is the same.
    const QByteArray written = WriteMovieList(read, tail);
    QVERIFY(written.endsWith(tail));
    QByteArray again;
    QCOMPARE(ReadMovieList(written, &again), read);
    QCOMPARE(again, tail);
    // Written once, the file is in its tidy form and stays byte for byte the same.
    QCOMPARE(WriteMovieList(ReadMovieList(written), again), written);
}

void MovieListTest::tailHoldsText()
{
    // Line ends and blanks alone are not worth telling the user of.
    QVERIFY(!TailHoldsText(QByteArray()));
    QVERIFY(!TailHoldsText("\r\n\n\r \t\r\n"));
    QVERIFY(TailHoldsText("\r\nBeta\r\n"));
    QVERIFY(TailHoldsText(QByteArray("\r\n\0", 3)));
}

void MovieListTest::listedTitle_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("shown");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short") << QByteArray("Metropolis") << QStringLiteral("Metropolis");
    QTest::newRow("at the limit") << QByteArray(kListedTitleChars, 'a') << QString(kListedTitleChars, u'a');
    QTest::newRow("one over") << QByteArray(kListedTitleChars + 1, 'a')
                              << QString(kListedTitleChars, u'a') + ellipsis;
    QTest::newRow("10 MB") << QByteArray(10 * 1024 * 1024, 'b')
                           << QString(kListedTitleChars, u'b') + ellipsis;
    // Letters of two bytes: the limit counts characters, not bytes.
    const QByteArray wide = QString(kListedTitleChars + 5, QChar(0x00e9)).toUtf8();
    QTest::newRow("two-byte letters over") << wide << QString(kListedTitleChars, QChar(0x00e9)) + ellipsis;
    // Shown as the chooser shows names: UTF-8 when valid, else one character per byte.
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9") << QStringLiteral("caf\u00e9");
    QTest::newRow("Latin-1 over") << QByteArray(kListedTitleChars * 5, '\xe9')
                                  << QString(kListedTitleChars, QChar(0x00e9)) + ellipsis;
    // Long enough that only a head is decoded, cut inside a letter: the head is cut
    // before that letter, so the title is not taken for Latin-1.
    const QByteArray odd = 'a' + QString(kListedTitleChars * 3, QChar(0x00e9)).toUtf8();
    QTest::newRow("long UTF-8, head cut inside a letter")
        << odd << QLatin1Char('a') + QString(kListedTitleChars - 1, QChar(0x00e9)) + ellipsis;
    // Valid at the head, not further on: the rule is the whole title's.
    const QByteArray spoilt = QString(kListedTitleChars * 3, QChar(0x00e9)).toUtf8() + '\xff';
    QTest::newRow("long, not UTF-8 past the head")
        << spoilt << QStringLiteral("\u00c3\u00a9").repeated(kListedTitleChars / 2) + ellipsis;
}

void MovieListTest::listedTitle()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, shown);
    QCOMPARE(ListedTitle(title), shown);
}

QTEST_APPLESS_MAIN(MovieListTest)

#include "test_movielist.moc"
