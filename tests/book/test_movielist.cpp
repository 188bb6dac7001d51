// The movie list file format: reading rules, writing, and the round trip.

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

} // namespace

class MovieListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void writing();
    void roundTripKeepsEveryReadEntry_data();
    void roundTripKeepsEveryReadEntry();
    void listedTitle_data();
    void listedTitle();
};

void MovieListTest::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<MovieEntry>>("expected");

    QTest::newRow("empty file") << QByteArray() << QList<MovieEntry>();
    QTest::newRow("two entries, CR LF") << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n/m/two.mp4\r\n\r\n")
                                        << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}});
    QTest::newRow("LF only") << QByteArray("One\n/m/one.mkv\n\nTwo\n/m/two.mp4\n\n")
                             << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}});
    QTest::newRow("CR only") << QByteArray("One\r/m/one.mkv\r\rTwo\r/m/two.mp4\r\r")
                             << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}});
    QTest::newRow("mixed line ends") << QByteArray("One\r\n/m/one.mkv\n\rTwo\r/m/two.mp4\r\n")
                                     << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}});
    QTest::newRow("last entry without its third line")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n/m/two.mp4\r\n")
        << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}});
    QTest::newRow("last path without its line end")
        << QByteArray("One\r\n/m/one.mkv") << Entries({{"One", "/m/one.mkv"}});
    QTest::newRow("title as the last line")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n") << Entries({{"One", "/m/one.mkv"}});
    QTest::newRow("title as the last line, no line end")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo") << Entries({{"One", "/m/one.mkv"}});
    QTest::newRow("only a title") << QByteArray("Alone\r\n") << QList<MovieEntry>();
    QTest::newRow("empty line ends the list")
        << QByteArray("One\r\n/m/one.mkv\r\n\r\n\r\nTwo\r\n/m/two.mp4\r\n\r\n")
        << Entries({{"One", "/m/one.mkv"}});
    QTest::newRow("empty first line") << QByteArray("\r\nOne\r\n/m/one.mkv\r\n\r\n") << QList<MovieEntry>();
    QTest::newRow("blank title kept")
        << QByteArray("   \r\n/m/blank.mkv\r\n\r\n") << Entries({{"   ", "/m/blank.mkv"}});
    QTest::newRow("third line ignored whatever it holds")
        << QByteArray("One\r\n/m/one.mkv\r\nnot empty\r\nTwo\r\n/m/two.mp4\r\n\r\n")
        << Entries({{"One", "/m/one.mkv"}, {"Two", "/m/two.mp4"}});
    QTest::newRow("empty path") << QByteArray("One\r\n\r\n\r\n") << Entries({{"One", ""}});
    QTest::newRow("bytes that are not UTF-8") << QByteArray("Caf\xe9 \xff\xfe\r\n/m/caf\xe9\x80.mkv\r\n\r\n")
                                              << Entries({{"Caf\xe9 \xff\xfe", "/m/caf\xe9\x80.mkv"}});
    QTest::newRow("NUL and tab inside a line")
        << QByteArray("A\tB\0C\r\n/m/x\0y\r\n\r\n", 17)
        << QList<MovieEntry>{{QByteArray("A\tB\0C", 5), QByteArray("/m/x\0y", 6)}};
}

void MovieListTest::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<MovieEntry>, expected);
    QCOMPARE(ReadMovieList(file), expected);
}

void MovieListTest::writing()
{
    QCOMPARE(WriteMovieList({}), QByteArray());
    QCOMPARE(WriteMovieList(Entries({{"One", "/m/one.mkv"}, {"  ", ""}})),
             QByteArray("One\r\n/m/one.mkv\r\n\r\n  \r\n\r\n\r\n"));
}

void MovieListTest::roundTripKeepsEveryReadEntry_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("tidy") << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n/m/two.mp4\r\n\r\n");
    QTest::newRow("ragged") << QByteArray("One\n/m/one.mkv\rjunk\r\nTwo\r\r\n\r\n\rTail");
    QTest::newRow("8-bit") << QByteArray("\xe9\xe8\r\n\xff/\x80\r\n\r\n\x81\r\n\r\n");
    QTest::newRow("title last") << QByteArray("One\r\n/m/one.mkv\r\n\r\nTwo\r\n");
}

void MovieListTest::roundTripKeepsEveryReadEntry()
{
    QFETCH(QByteArray, file);
    const QList<MovieEntry> read = ReadMovieList(file);
    for (const MovieEntry& entry : read) {
        QVERIFY(IsStorableEntry(entry));
    }
    const QByteArray written = WriteMovieList(read);
    QCOMPARE(ReadMovieList(written), read);
    // Written once, the file is in its tidy form and stays byte for byte the same.
    QCOMPARE(WriteMovieList(ReadMovieList(written)), written);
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
}

void MovieListTest::listedTitle()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, shown);
    QCOMPARE(ListedTitle(title), shown);
}

QTEST_APPLESS_MAIN(MovieListTest)

#include "test_movielist.moc"
