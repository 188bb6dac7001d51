// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file format: which lines of a file make up the main section, what
// else the file holds and is written back as it was, the byte-exact round trip of
// what is read, and the shutdown that writes nothing when nothing changed.

#include "base/globals.h"
#include "base/lines.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/startup.h"
#include "base/userfolders.h"
#include "support/testsupport.h"

#include <QTest>

#include <sys/stat.h>

using namespace testing;

namespace {

// Gives every element the value of rest, then overwrites from the top with first. Lines({"A", ""},
// "old") is "A", an empty element, and "old" in all the others, which lets a test tell an element
// that was cleared from one that was never touched. The list must not hold more entries than
// SettingsLines has elements.
SettingsLines Lines(const QList<QByteArray>& first, const QByteArray& rest = {})
{
    SettingsLines lines;
    lines.fill(rest);
    for (qsizetype i = 0; i < first.size(); ++i) {
        lines.at(static_cast<std::size_t>(i)) = first.at(i);
    }
    return lines;
}

// The separator follows every line, the last one too, so results can be joined end to end.
// Numbered(9, "\r\n", 32) gives line32 to line40.
QByteArray Numbered(int count, const char* separator, int first = 1)
{
    QByteArray out;
    for (int i = first; i < first + count; ++i) {
        out += "line" + QByteArray::number(i) + separator;
    }
    return out;
}

// The main section as the program writes it.
QByteArray Written(const QList<QByteArray>& first)
{
    // Expected values built here rest on FormatSection itself; its exact layout is checked
    // separately in formatWritesHeaderAndEveryLine.
    return FormatSection(QStringLiteral("main"), Lines(first));
}

// Comparing inode numbers shows whether a file was replaced by another one, even when the bytes
// are the same and the content alone would tell nothing. A file that cannot be looked up gives 0.
ino_t InodeOf(const QString& path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

// QTest keeps column values in QVariant, so addColumn and QFETCH need the type registered. The
// macro specialises a Qt template and therefore has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(SettingsLines)

class SettingsFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs these slots in the order they are declared. A slot named with _data is not a test
    // of its own: it fills the table for the slot of the same name, which then runs once per row.
    void splitLines_data();
    void splitLines();
    void parseSection_data();
    void parseSection();
    void formatWritesHeaderAndEveryLine();
    void keptPart_data();
    void keptPart();
    void shutdownKeepsWhatItDoesNotTake_data();
    void shutdownKeepsWhatItDoesNotTake();
    void fileBeyondTheReadLimitIsLeftAlone_data();
    void fileBeyondTheReadLimitIsLeftAlone();
    void roundTripKeepsBytes_data();
    void roundTripKeepsBytes();
    void joinPath_data();
    void joinPath();
};

void SettingsFileTest::splitLines_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<QByteArray>>("lines");
    // No bytes make no lines at all, not one empty line.
    QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("lf") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
    QTest::newRow("cr") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QList<QByteArray>{"a", "b", "c", "d"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
    // A line end closes a line and does not open the next. The four ends here make four lines,
    // with no fifth empty one after the last.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\na\r\n\r\n") << QList<QByteArray>{"", "", "a", ""};
    // Only CR followed by LF is a single end. In the reverse order the LF ends "a" and the CR ends
    // an empty line before "b".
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
    // The list goes into ParseSection filled with "before", because what the parser leaves
    // untouched is part of the result.
    QTest::addColumn<SettingsLines>("before");
    QTest::addColumn<SettingsLines>("after");

    const SettingsLines empty;
    QTest::newRow("main section") << QByteArray(".main\r\nA\r\nB\r\n") << empty << Lines({"A", "B"});
    // A missing section leaves the list alone: no line of another section leaks in.
    QTest::newRow("no main header") << QByteArray(".other\r\nx\r\nlast\r\n") << empty << empty;
    QTest::newRow("no header at all") << QByteArray("x\r\nlast") << empty << empty;
    QTest::newRow("header is last line") << QByteArray("x\r\n.main\r\n") << empty << empty;
    QTest::newRow("header is last, no line end") << QByteArray("x\r\n.main") << empty << empty;
    // The list starts out filled with "old". With an empty list, leaving it alone and clearing it
    // would look the same.
    QTest::newRow("missing section keeps old values")
        << QByteArray(".other\r\nx\r\n") << Lines({}, "old") << Lines({}, "old");
    // Blanks behind the section name are ignored, while the next row shows that blanks ahead of
    // the dot make the line an ordinary one.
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
    // Forty lines are offered and the list takes line1 to line31. The rest must neither wrap round
    // nor overwrite the last element.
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
    // Settings are bytes, not text: a pass through UTF-8 decoding would replace these values and
    // lose what the user had.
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
    // Compared one by one so that a failure names the element. Latin-1 gives each byte a character
    // of its own, so values that are not UTF-8 can be printed as well.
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
    // One header and 31 settings: empty elements are written as empty lines, not left out, so the
    // position of a line stays its index plus one.
    QCOMPARE(lines.size(), 32);
    QCOMPARE(lines.at(0), QByteArray(".main"));
    QCOMPARE(lines.at(1), QByteArray("A"));
    QCOMPARE(lines.at(3), QByteArray("\xe9"));
    QVERIFY(written.endsWith("\r\n\r\n"));
    QCOMPARE(written.count("\r\n"), 32);
    // As many LF as CR LF pairs means that no line ends in a bare LF.
    QCOMPARE(written.count('\n'), 32);
}

void SettingsFileTest::keptPart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("kept");
    // With all 31 places taken, whatever a row appends ahead of the next header is one line too
    // many for the list, starting at line32.
    const QByteArray full = ".main\r\n" + Numbered(kSettingsLineCount, "\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    // The empty lines that fill up the section belong to it. If they counted as kept, each save
    // would add another batch of them to the file.
    QTest::newRow("as the program writes it") << Written({"A"}) << QByteArray();
    QTest::newRow("other section after")
        << QByteArray(".main\r\nA\r\nB\r\n.other\r\nkeepme\r\n") << QByteArray(".other\r\nkeepme\r\n");
    QTest::newRow("other sections before and after")
        << QByteArray(".other\r\nforeign\r\n.main\r\nmine\r\n.last\r\nz\r\n")
        << QByteArray(".other\r\nforeign\r\n.last\r\nz\r\n");
    // These lines belong to no section. Written back behind the 31 settings they come to stand in
    // the main section, but past its last place, so the next read keeps them again and does not
    // take them for settings.
    QTest::newRow("loose lines before")
        << QByteArray("loose\r\n\r\n.main\r\nA\r\n") << QByteArray("loose\r\n\r\n");
    // line1 to line31 fill the list, and line32 to line40 are kept. They have to come first in the
    // kept bytes: written straight after the 31st setting they are surplus lines of the main
    // section again, whereas behind another header they would change sections.
    QTest::newRow("lines past the 31st") << full + Numbered(9, "\r\n", 32) << Numbered(9, "\r\n", 32);
    // They stay in the main section, ahead of what came before it.
    QTest::newRow("lines past the 31st, sections before and after")
        << ".first\r\nq\r\n" + full + "line32\r\n.other\r\nz"
        << QByteArray("line32\r\n.first\r\nq\r\n.other\r\nz");
    // The program's header starts the file, and the user's second one is kept.
    QTest::newRow("a second main header")
        << QByteArray(".main\r\nA\r\n.main\r\nB\r\n") << QByteArray(".main\r\nB\r\n");
    QTest::newRow("no main header") << QByteArray(".other\r\nx\r\nlast\r\n")
                                    << QByteArray(".other\r\nx\r\nlast\r\n");
    QTest::newRow("no header at all") << QByteArray("x\r\nlast") << QByteArray("x\r\nlast");
    QTest::newRow("header is last line") << QByteArray("x\r\n.main\r\n") << QByteArray("x\r\n");
    QTest::newRow("header is last, no line end") << QByteArray("x\r\n.main") << QByteArray("x\r\n");
    QTest::newRow("header with trailing blanks")
        << QByteArray(".o\r\nx\r\n.main  \r\nA\r\n") << QByteArray(".o\r\nx\r\n");
    // The main header and "A" go, each with its own line end. The pieces on both sides keep
    // theirs, so LF and CR are not turned into CR LF.
    QTest::newRow("lf and cr line ends kept")
        << QByteArray(".o\nx\n.main\nA\r.p\rz\n") << QByteArray(".o\nx\n.p\rz\n");
    // This piece is last in the file and stays last, so nothing is added for its missing line end.
    QTest::newRow("no final line end after") << QByteArray(".main\r\nA\r\n.o\r\nz") << QByteArray(".o\r\nz");
    // Pieces that meet only in what is kept keep their lines apart.
    QTest::newRow("last line without its end, before a section")
        << ".o\r\nx\r\n" + full + "line32" << QByteArray("line32\r\n.o\r\nx\r\n");
    // Simply joined, the CR after line32 and the LF of the empty line would read as one CR LF, and
    // the empty line would be gone. The CR is completed to CR LF first, which leaves the LF as a
    // line of its own.
    QTest::newRow("a cr meets an empty lf line") << "\n" + full + "line32\r" << QByteArray("line32\r\n\n");
    QTest::newRow("bytes that are not UTF-8")
        << QByteArray(".\xe9t\xe9\r\n\xff\x80\r\n.main\r\nA\r\n") << QByteArray(".\xe9t\xe9\r\n\xff\x80\r\n");
}

void SettingsFileTest::keptPart()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, kept);
    SettingsLines list;
    // The old content must be replaced, not added to, and also when nothing is kept, as in the row
    // with the empty file.
    QByteArray rest = "stale";
    ParseSection(content, QStringLiteral("main"), list, &rest);
    QCOMPARE(rest, kept);

    // Written and read again, the same section and the same kept bytes, and the same
    // file once more.
    const QByteArray written = FormatSection(QStringLiteral("main"), list, rest);
    // Kept bytes close the file, behind all the settings.
    QVERIFY(written.endsWith(kept));
    SettingsLines again;
    QByteArray keptAgain;
    ParseSection(written, QStringLiteral("main"), again, &keptAgain);
    QVERIFY(again == list);
    QCOMPARE(keptAgain, kept);
    QCOMPARE(FormatSection(QStringLiteral("main"), again, keptAgain), written);
}

void SettingsFileTest::shutdownKeepsWhatItDoesNotTake_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("other section after") << QByteArray(".main\r\nA\r\nB\r\n.other\r\nkeepme\r\n")
                                         << Written({"A", "B"}) + ".other\r\nkeepme\r\n";
    QTest::newRow("other section before") << QByteArray(".other\r\nforeign\r\n.main\r\nmine\r\n")
                                          << Written({"mine"}) + ".other\r\nforeign\r\n";
    // The first 31 lines are settings and the other nine are kept right behind them, so the save
    // gives the same bytes as before and the file is not replaced.
    QTest::newRow("lines past the 31st")
        << ".main\r\n" + Numbered(40, "\r\n") << ".main\r\n" + Numbered(40, "\r\n");
    QTest::newRow("no main header") << QByteArray(".other\r\nx\r\nlast\r\n")
                                    << Written({}) + ".other\r\nx\r\nlast\r\n";
    // The header had no lines, so 31 empty ones are written, and "x", which stood ahead of it,
    // follows them.
    QTest::newRow("header is last line") << QByteArray("x\r\n.main\r\n") << Written({}) + "x\r\n";
    QTest::newRow("lf only, and cr only")
        << QByteArray(".main\nA\n.other\nz\n.cr\ry\r") << Written({"A"}) + ".other\nz\n.cr\ry\r";
    QTest::newRow("empty file") << QByteArray() << Written({});
    QTest::newRow("as the program writes it, another section after") << Written({"A"}) + ".other\r\nz\r\n"
                                                                     << Written({"A"}) + ".other\r\nz\r\n";
    QTest::newRow("as a first run makes it") << Written({}) << Written({});
}

// One start and one exit, then another: nothing of the file is lost, the first exit
// writes only what changes it, and the second finds nothing to write.
void SettingsFileTest::shutdownKeepsWhatItDoesNotTake()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, saved);
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    const QString path = folder.filePath(QStringLiteral("flickbin.fil"));
    folder.write(QStringLiteral("flickbin.fil"), file);
    // Taken before the first start. After the save this number has to be unchanged exactly when
    // the row expects the same bytes as it put in the file, so both a needless rewrite and a
    // missing one fail.
    const ino_t before = InodeOf(path);
    QVERIFY(StartUp());
    SaveSettings();
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")), saved);
    // A file that already holds those bytes is not replaced.
    QCOMPARE(InodeOf(path) == before, file == saved);

    // StartUp does its work once per run and later calls only set the title. Without this reset
    // the second start would not read the file that the first exit saved.
    ResetGlobals();
    const ino_t written = InodeOf(path);
    QVERIFY(StartUp());
    SaveSettings();
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")), saved);
    QCOMPARE(InodeOf(path), written);
    // Nor is it after a save of its own.
    SaveSettings();
    QCOMPARE(InodeOf(path), written);
    QVERIFY(boxes.shown.isEmpty());
}

void SettingsFileTest::fileBeyondTheReadLimitIsLeftAlone_data()
{
    QTest::addColumn<bool>("changed");
    QTest::newRow("settings as read") << false;
    QTest::newRow("settings changed") << true;
}

// Only the head of such a file is read: a rewrite would lose the rest, so it stays as
// it is, and a change that cannot be saved is told.
void SettingsFileTest::fileBeyondTheReadLimitIsLeftAlone()
{
    QFETCH(bool, changed);
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    // The main section lies at the head, within the limit, so its setting is read; only the
    // section after it runs past the limit.
    QByteArray file = ".other\r\nx\r\n.main\r\nA\r\n.log\r\n";
    // The loop ends once the size has passed the limit, so the line added after it lies wholly in
    // the part that is not read.
    while (file.size() <= kSettingsReadLimit) {
        file += QByteArray(99, 'y') + "\r\n";
    }
    file += "the end, beyond the limit\r\n";
    const QString path = folder.filePath(QStringLiteral("flickbin.fil"));
    folder.write(QStringLiteral("flickbin.fil"), file);
    const ino_t before = InodeOf(path);
    QVERIFY(StartUp());
    // The settings in the head are still used, although the file will not be written.
    QCOMPARE(gSettings.at(0), QByteArray("A"));
    if (changed) {
        gSettings.at(0) = "B";
    }
    SaveSettings();
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")), file);
    QCOMPARE(InodeOf(path), before);
    // Without a change there is nothing to lose and nothing to tell. With one, a single warning
    // appears and no retry box, since trying again could not help.
    QCOMPARE(boxes.shown.size(), changed ? 1 : 0);
    if (changed) {
        QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("warning"));
        QVERIFY(boxes.shown.at(0).text.contains(path));
    }
}

void SettingsFileTest::roundTripKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    // Blanks at either end of a setting are part of it; only the header line is read without its
    // trailing blanks.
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
    // The content holds the main section and nothing else, so the kept bytes can be left out of
    // both calls and the result must still match to the byte.
    QCOMPARE(FormatSection(QStringLiteral("main"), list), content);
}

void SettingsFileTest::joinPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("joined");
    QTest::newRow("folder") << "/opt/flickbin"
                            << "/opt/flickbin/flickbin.fil";
    // A folder that already ends in a separator gets no second one; the root folder in the next
    // row is the case where the separator is the whole path.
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
    // The program folder is global state. The same joined path has to come out of SettingsPath,
    // unless the user folders are in use.
    SetProgramFolder(folder);
    // A folder this user may not write keeps the settings elsewhere (see test_startup).
    if (!UsesUserFolders()) {
        QCOMPARE(SettingsPath(), joined);
    }
    // Put back to empty, so that the next row or test does not start with this folder.
    SetProgramFolder(QString());
}

// Makes a QCoreApplication only, so no display is needed. The moc output is included below because
// the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "test_settings.moc"
