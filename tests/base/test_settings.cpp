// The settings file format: which lines of a file make up the main section, and the
// byte-exact round trip of what is read.

#include "base/globals.h"
#include "base/lines.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/userfolders.h"

#include <QTest>

namespace {

SettingsLines Lines(const QList<QByteArray>& first, const QByteArray& rest = {})
{
    SettingsLines lines;
    lines.fill(rest);
    for (qsizetype i = 0; i < first.size(); ++i) {
        lines.at(static_cast<std::size_t>(i)) = first.at(i);
    }
    return lines;
}

QByteArray Numbered(int count, const char* separator)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i) {
        out += "line" + QByteArray::number(i) + separator;
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(SettingsLines)

class SettingsFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitLines_data();
    void splitLines();
    void parseSection_data();
    void parseSection();
    void formatWritesHeaderAndEveryLine();
    void roundTripKeepsBytes_data();
    void roundTripKeepsBytes();
    void joinPath_data();
    void joinPath();
};

void SettingsFileTest::splitLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("cr") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("\r\n\r\na\r\n\r\n") << QList<QByteArray>{"", "", "a", ""};
    QTest::newRow("lf cr is two ends") << QByteArray("a\n\rb") << QList<QByteArray>{"a", "", "b"};
}

void SettingsFileTest::splitLines()
{
    QFETCH(QByteArray, data);
    QFETCH(QList<QByteArray>, lines);
    QCOMPARE(SplitLines(data), lines);
}

void SettingsFileTest::parseSection_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<SettingsLines>("before");
    QTest::addColumn<SettingsLines>("after");

    const SettingsLines empty;
    QTest::newRow("main section") << QByteArray(".main\r\nA\r\nB\r\n") << empty << Lines({"A", "B"});
    // A missing section leaves the list alone: no line of another section leaks in.
    QTest::newRow("no main header") << QByteArray(".other\r\nx\r\nlast\r\n") << empty << empty;
    QTest::newRow("no header at all") << QByteArray("x\r\nlast") << empty << empty;
    QTest::newRow("header is last line") << QByteArray("x\r\n.main\r\n") << empty << empty;
    QTest::newRow("header is last, no line end") << QByteArray("x\r\n.main") << empty << empty;
    QTest::newRow("missing section keeps old values")
        << QByteArray(".other\r\nx\r\n") << Lines({}, "old") << Lines({}, "old");
    QTest::newRow("trailing blanks on header") << QByteArray(".main   \r\nA\r\n") << empty << Lines({"A"});
    QTest::newRow("leading blanks: no header") << QByteArray("  .main\r\nA\r\n") << empty << empty;
    QTest::newRow("name is case-sensitive") << QByteArray(".MAIN\r\nA\r\n") << empty << empty;
    QTest::newRow("after another section")
        << QByteArray(".first\r\nq\r\n.main\r\nA\r\n") << empty << Lines({"A"});
    QTest::newRow("stops at next section")
        << QByteArray(".main\r\nA\r\n.other\r\nZ\r\n") << empty << Lines({"A"});
    // The element after the last one read is cleared, the ones above keep their values.
    QTest::newRow("short section clears one") << QByteArray(".main\r\nA\r\nB") << Lines({}, "old") << [] {
        SettingsLines l = Lines({"A", "B", ""}, "old");
        return l;
    }();
    QTest::newRow("next header clears one")
        << QByteArray(".main\r\nA\r\n.x\r\n") << Lines({}, "old") << Lines({"A", ""}, "old");
    QTest::newRow("only the first 31 lines")
        << QByteArray(".main\r\n" + Numbered(40, "\r\n")) << empty << [] {
               SettingsLines l;
               for (int i = 0; i < kSettingsLineCount; ++i) {
                   l.at(static_cast<std::size_t>(i)) = "line" + QByteArray::number(i + 1);
               }
               return l;
           }();
    QTest::newRow("lf only") << QByteArray(".main\nA\nB\n") << empty << Lines({"A", "B"});
    QTest::newRow("cr only") << QByteArray(".main\rA\rB\r") << empty << Lines({"A", "B"});
    QTest::newRow("empty lines are lines") << QByteArray(".main\r\n\r\nA\r\n") << empty << Lines({"", "A"});
    QTest::newRow("bytes that are not UTF-8") << QByteArray(".main\r\n\xff\xfe caf\xe9\r\n\x80\r\n") << empty
                                              << Lines({"\xff\xfe caf\xe9", "\x80"});
}

void SettingsFileTest::parseSection()
{
    QFETCH(QByteArray, content);
    QFETCH(SettingsLines, before);
    QFETCH(SettingsLines, after);
    SettingsLines list = before;
    ParseSection(content, QStringLiteral("main"), list);
    for (std::size_t i = 0; i < list.size(); ++i) {
        QVERIFY2(
            list.at(i) == after.at(i),
            qPrintable(QStringLiteral("element %1: \"%2\"").arg(i).arg(QString::fromLatin1(list.at(i)))));
    }
}

void SettingsFileTest::formatWritesHeaderAndEveryLine()
{
    const QByteArray written = FormatSection(QStringLiteral("main"), Lines({"A", "", "\xe9"}));
    const QList<QByteArray> lines = SplitLines(written);
    QCOMPARE(lines.size(), 32);
    QCOMPARE(lines.at(0), QByteArray(".main"));
    QCOMPARE(lines.at(1), QByteArray("A"));
    QCOMPARE(lines.at(3), QByteArray("\xe9"));
    QVERIFY(written.endsWith("\r\n\r\n"));
    QCOMPARE(written.count("\r\n"), 32);
    QCOMPARE(written.count('\n'), 32);
}

void SettingsFileTest::roundTripKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("crlf") << FormatSection(QStringLiteral("main"), Lines({"one", "two  ", " three"}));
    QTest::newRow("latin-1 and control bytes")
        << FormatSection(QStringLiteral("main"), Lines({"\xe4\xf6\xfc", "\x01\x7f", "tab\there"}));
    QTest::newRow("full section") << FormatSection(QStringLiteral("main"), Lines({}, "\xff value"));
}

void SettingsFileTest::roundTripKeepsBytes()
{
    QFETCH(QByteArray, content);
    SettingsLines list;
    ParseSection(content, QStringLiteral("main"), list);
    QCOMPARE(FormatSection(QStringLiteral("main"), list), content);
}

void SettingsFileTest::joinPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("joined");
    QTest::newRow("folder") << "/opt/flickbin"
                            << "/opt/flickbin/flickbin.fil";
    QTest::newRow("trailing separator") << "/opt/flickbin/"
                                        << "/opt/flickbin/flickbin.fil";
    QTest::newRow("root") << "/"
                          << "/flickbin.fil";
}

void SettingsFileTest::joinPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, joined);
    QCOMPARE(JoinPath(folder, QStringLiteral("flickbin.fil")), joined);
    SetProgramFolder(folder);
    // A folder this user may not write keeps the settings elsewhere (see test_startup).
    if (!UsesUserFolders()) {
        QCOMPARE(SettingsPath(), joined);
    }
    SetProgramFolder(QString());
}

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "test_settings.moc"
