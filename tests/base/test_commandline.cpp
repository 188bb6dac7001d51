// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: what each form asks for, file names kept as the bytes given, and
// the real program answering --help and --version without a display.

#include "base/commandline.h"
#include "base/version.h"
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTest>

Q_DECLARE_METATYPE(CommandLine::Request)

class CommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parses_data();
    void parses();
    void answersHelpAndVersionWithoutDisplay_data();
    void answersHelpAndVersionWithoutDisplay();
    void wrongCommandLineEndsWithUsageStatus();
};

void CommandLineTest::parses_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<CommandLine::Request>("request");
    QTest::addColumn<QByteArray>("file");

    using R = CommandLine::Request;
    QTest::newRow("nothing") << QByteArrayList{} << R::Run << QByteArray();
    QTest::newRow("absolute file") << QByteArrayList{"/v/clip.webm"} << R::Run << QByteArray("/v/clip.webm");
    QTest::newRow("relative file") << QByteArrayList{"clip.webm"} << R::Run
                                   << QByteArray("/home/ann/clip.webm");
    QTest::newRow("relative in subfolder")
        << QByteArrayList{"a/../b c.mkv"} << R::Run << QByteArray("/home/ann/a/../b c.mkv");
    // Not valid UTF-8: decoding would turn the byte into a replacement character.
    QTest::newRow("bytes kept") << QByteArrayList{"/v/caf\xe9.mkv"} << R::Run << QByteArray("/v/caf\xe9.mkv");
    QTest::newRow("dash file after --")
        << QByteArrayList{"--", "-x.mkv"} << R::Run << QByteArray("/home/ann/-x.mkv");
    QTest::newRow("help") << QByteArrayList{"--help"} << R::Help << QByteArray();
    QTest::newRow("short help") << QByteArrayList{"-h"} << R::Help << QByteArray();
    QTest::newRow("version") << QByteArrayList{"--version"} << R::Version << QByteArray();
    QTest::newRow("version with a file") << QByteArrayList{"clip.mkv", "-v"} << R::Version << QByteArray();
    // The toolkit's own options are still there on the first reading.
    QTest::newRow("version beside toolkit option")
        << QByteArrayList{"-platform", "offscreen", "--version"} << R::Version << QByteArray();
    QTest::newRow("unknown option") << QByteArrayList{"--fullscreen"} << R::Wrong << QByteArray();
    QTest::newRow("two files") << QByteArrayList{"a.mkv", "b.mkv"} << R::Wrong << QByteArray();
    QTest::newRow("empty name") << QByteArrayList{""} << R::Wrong << QByteArray();
}

void CommandLineTest::parses()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(CommandLine::Request, request);
    QFETCH(QByteArray, file);
    const CommandLine line = ParseCommandLine(arguments, "/home/ann");
    QCOMPARE(line.request, request);
    QCOMPARE(line.file, file);
    QCOMPARE(line.error.isEmpty(), request != CommandLine::Request::Wrong);
}

void CommandLineTest::answersHelpAndVersionWithoutDisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("help") << QStringLiteral("--help")
                          << QStringList{QStringLiteral("Usage: flickbin [options] [file]")};
    QTest::newRow("version") << QStringLiteral("--version")
                             << QStringList{QStringLiteral("Flickbin " FLICKBIN_VERSION),
                                            QStringLiteral("Qt ") + qVersion(), QStringLiteral("libmpv 0.")};
}

void CommandLineTest::answersHelpAndVersionWithoutDisplay()
{
    QFETCH(QString, option);
    QFETCH(QStringList, lines);
    // Run from a copy of the program folder with no display and no platform chosen: an
    // attempt to open a window would fail and end the process with an error.
    testing::InstalledCopy copy;
    QProcess flickbin;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    flickbin.setProcessEnvironment(environment);
    flickbin.start(copy.executable(), {option});
    QVERIFY(flickbin.waitForFinished(30000));
    QCOMPARE(flickbin.exitStatus(), QProcess::NormalExit);
    QCOMPARE(flickbin.exitCode(), 0);
    const QStringList out = QString::fromLocal8Bit(flickbin.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY2(out.size() >= lines.size(), qPrintable(out.join(QLatin1Char('\n'))));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVERIFY2(out.at(i).startsWith(lines.at(i)), qPrintable(out.at(i)));
    }
    // Nothing was written into the program folder: no settings file, no window.
    QVERIFY(!QFile::exists(copy.filePath(QStringLiteral("flickbin.fil"))));
}

void CommandLineTest::wrongCommandLineEndsWithUsageStatus()
{
    testing::InstalledCopy copy;
    QProcess flickbin;
    flickbin.start(copy.executable(), {QStringLiteral("--no-such-option")});
    QVERIFY(flickbin.waitForFinished(30000));
    QCOMPARE(flickbin.exitCode(), 2);
    QVERIFY(flickbin.readAllStandardError().contains("no-such-option"));
    QVERIFY(!QFile::exists(copy.filePath(QStringLiteral("flickbin.fil"))));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "test_commandline.moc"
