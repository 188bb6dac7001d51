// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where an installed copy and a read-only portable one keep the user's files: the real
// program in a folder it cannot write starts, keeps its settings in the user's own
// folder and takes a second start's file; an installed copy (the marker beside it) run
// as root, as the suite runs, keeps them in the user's own private folders, found as
// the XDG rules say, or tells why it has none; a read-only folder's own files are
// copied there once.

#include "faultsupport.h"

#include "base/globals.h"
#include "base/paths.h"
#include "base/settings.h"
#include "base/startup.h"
#include "base/userfolders.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using faults::ReadFile;
using faults::ScratchFolder;
using faults::WriteFile;

namespace {

// Starts the program where its own folder cannot or should not hold the user's files, and checks
// which folders it uses instead. The first test runs the real program as separate processes with
// an environment built for them. The other two call StartUp() inside the test process, so they
// change this process's variables through Environment, which puts them back, and catch message
// boxes in a recorder. Their rows come from the matching _data slots. The tests on a read-only
// folder skip themselves where ScratchFolder cannot block writes.
const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

// HOME and the XDG base folders as one test sets them, put back afterwards.
class Environment
{
public:
    Environment()
    {
        // An optional keeps "not set" apart from "set but empty", which qgetenv alone does not.
        for (const char* name : kVariables) {
            saved_.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        }
    }
    ~Environment()
    {
        // Entries were appended in the order of kVariables, so the same index finds the name that
        // belongs to a value.
        for (qsizetype i = 0; i < saved_.size(); ++i) {
            set(kVariables[i], saved_.at(i));
        }
    }
    // A copy would put the variables back a second time, perhaps over values set since.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Without a value the variable is removed; an empty value leaves it set and empty. The rows
    // "no HOME" and "empty HOME" depend on this difference.
    static void set(const char* name, const std::optional<QByteArray>& value)
    {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }

private:
    QList<std::optional<QByteArray>> saved_;
};

// The permission bits with setuid, setgid and sticky, without the file type. A path that cannot be
// examined gives -1, which equals no real mode, so a comparison with an expected mode fails.
int Mode(const QString& path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

int Umask()
{
    // umask() can only be read by setting it, so it is 0 for a moment and then put back. A file
    // made by another thread in between would get no mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(mask);
}

// Joins the recorded texts, one below the other, for the message of a failed check.
QString Shown(const testing::RecordingMessageBoxes& boxes)
{
    QStringList texts;
    for (const auto& shown : boxes.shown) {
        texts.append(shown.text);
    }
    return texts.join(QLatin1Char('\n'));
}

QStringList Entries(const QString& folder)
{
    // Hidden names are listed too, so a dot file left behind is noticed.
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with _data adds, fetching
// the columns by name.
class ReadOnlyInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsWithFilesPerUserAndTakesAHandOver();
    void installedCopyUsesTheUsersFolders_data();
    void installedCopyUsesTheUsersFolders();
    void readOnlyFolderFilesCopiedOnce_data();
    void readOnlyFolderFilesCopiedOnce();
};

// Copies the program into a scratch folder, makes that read-only and starts the program twice with
// the same environment. The first start must put its files under the temporary home; the second
// must hand its clip over and end while the first goes on running.
void ReadOnlyInstallTest::runsWithFilesPerUserAndTakesAHandOver()
{
    // Larger than the default 4 MB, as the program and its libraries have to fit. Without a mount
    // the size has no effect.
    ScratchFolder folder(64 * 1024 * 1024);
    QVERIFY(folder.isValid());
    const QDir bin(QStringLiteral(FLICKBIN_BIN_DIR));
    for (const QString& part : {QStringLiteral("flickbin"), QStringLiteral("libflickbin-mpv.so"),
                                QStringLiteral("libflickbin-print.so"), QStringLiteral("movie.html")}) {
        QVERIFY(QFile::copy(bin.filePath(part), folder.filePath(part)));
    }
    // Adds the owner's right to execute and keeps the permissions that came with the copy.
    QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("flickbin")),
                                  QFile::permissions(folder.filePath(QStringLiteral("flickbin"))) |
                                      QFile::ExeOwner));
    QString why;
    // Has to come after the copying, since from here on nothing more can be put into the folder.
    if (!folder.setReadOnly(true, &why)) {
        QSKIP(qPrintable(why));
    }
    QTemporaryDir home;
    // Only the started processes get these values; the test's own environment stays as it is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    // Both XDG folders are set as well, so values from the environment of whoever runs the suite
    // cannot lead the program elsewhere.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    const QString settings = home.filePath(QStringLiteral("config/flickbin/flickbin.fil"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(folder.filePath(QStringLiteral("flickbin")), {});
    QVERIFY(first.waitForStarted());
    // The settings file appearing shows that the start got as far as saving into the user's
    // folder. It may take up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(settings), 30000);
    QVERIFY(QFileInfo(home.filePath(QStringLiteral("data/flickbin"))).isDir());
    QCOMPARE(first.state(), QProcess::Running);
    // Lists the four copied files as expected, so anything else in the folder fails the check.
    QCOMPARE(folder.strayFiles({QStringLiteral("flickbin"), QStringLiteral("libflickbin-mpv.so"),
                                QStringLiteral("libflickbin-print.so"), QStringLiteral("movie.html")}),
             QStringList());

    // The running copy answers only once it has taken the file; a refused second
    // start would wait on its message box instead of ending.
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(folder.filePath(QStringLiteral("flickbin")),
                 {testing::ClipPath(QStringLiteral("clip-176x144.mkv"))});
    QVERIFY(second.waitForFinished(30000));
    // A crash would also count as finished, so the kind of exit is checked before the code.
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The hand-over must not end the copy that took the file.
    QCOMPARE(first.state(), QProcess::Running);

    testing::EndProcess(first, 10000);
}

// In the table "~" is a fresh home folder, "APP" the program's folder name and "-" a
// variable that is not set.
void ReadOnlyInstallTest::installedCopyUsesTheUsersFolders_data()
{
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QStringList>("existing"); // folders already there, mode 0755
    QTest::addColumn<QString>("settingsAt");   // empty: no start
    QTest::addColumn<QString>("movieListAt");
    QTest::addColumn<QString>("message");

    // Differs from an empty string, which sets the variable to nothing.
    const QString none = QStringLiteral("-");
    // The common end of the messages where both folders are missing. The last row has its own
    // text, as there only the settings lack a place.
    const QString noHome = QStringLiteral("so Flickbin has no folder of your own to keep its settings and "
                                          "movie book in.");
    // .config exists beforehand with mode 0755 and must keep it, while .config/APP and all levels
    // below the home on the way to .local/share/APP are new and must be 0700.
    QTest::newRow("HOME") << "~" << none << none << QStringList{QStringLiteral(".config")} << "~/.config/APP"
                          << "~/.local/share/APP" << QString();
    QTest::newRow("absolute XDG folders") << "~"
                                          << "~/cfg"
                                          << "~/data" << QStringList() << "~/cfg/APP"
                                          << "~/data/APP" << QString();
    // Expects the same places as with the variables unset: a relative path counts as none.
    QTest::newRow("relative XDG folders ignored") << "~"
                                                  << "cfg"
                                                  << "data" << QStringList() << "~/.config/APP"
                                                  << "~/.local/share/APP" << QString();
    // HOME is needed only for the defaults, so two absolute XDG folders are enough without it.
    QTest::newRow("no HOME, absolute XDG folders") << none << "~/cfg"
                                                   << "~/data" << QStringList() << "~/cfg/APP"
                                                   << "~/data/APP" << QString();
    QTest::newRow("no HOME") << none << none << none << QStringList() << QString() << QString()
                             << "HOME is not set, " + noHome;
    QTest::newRow("empty HOME") << QString() << none << none << QStringList() << QString() << QString()
                                << "HOME is empty, " + noHome;
    QTest::newRow("relative HOME") << "home" << none << none << QStringList() << QString() << QString()
                                   << "HOME (home) is not an absolute path, " + noHome;
    QTest::newRow("no HOME, relative XDG folders")
        << none << "cfg"
        << "data" << QStringList() << QString() << QString() << "HOME is not set, " + noHome;
    // The data folder gives the movie book a place, but the start is still refused because the
    // settings have none.
    QTest::newRow("no HOME, only a data folder")
        << none << none << "~/data" << QStringList() << QString() << QString()
        << "HOME is not set, so Flickbin has no folder of your own to keep its settings in.";
}

// Sets up one row's environment, runs StartUp() in a program folder that holds the installed
// marker, and then checks either the refusal with its message or the folders, files and modes that
// came of it.
void ReadOnlyInstallTest::installedCopyUsesTheUsersFolders()
{
    QFETCH(QString, home);
    QFETCH(QString, configHome);
    QFETCH(QString, dataHome);
    QFETCH(QStringList, existing);
    QFETCH(QString, settingsAt);
    QFETCH(QString, movieListAt);
    QFETCH(QString, message);

    QTemporaryDir homeFolder;
    QTemporaryDir startFolder;
    const QString wasCurrent = QDir::currentPath();
    // An empty current folder catches a relative path used by mistake: "cfg" or "home" would be
    // created here, and the check on startFolder below would find it.
    QVERIFY(QDir::setCurrent(startFolder.path()));
    // Turns a table value into a real path: "~/cfg/APP" becomes the temporary home's path, then
    // "/cfg/" and the application's name.
    const auto place = [&](QString value) {
        value.replace(QLatin1Char('~'), homeFolder.path());
        return value.replace(QStringLiteral("APP"), QCoreApplication::applicationName());
    };
    for (const QString& folder : std::as_const(existing)) {
        QVERIFY(QDir().mkpath(place(QStringLiteral("~/") + folder)));
        // mkpath() is subject to the umask, so the mode is set outright to be 0755 whatever the
        // umask is.
        QVERIFY(::chmod(QFile::encodeName(place(QStringLiteral("~/") + folder)).constData(), 0755) == 0);
    }
    Environment environment;
    const char* const names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
    const QString values[] = {home, configHome, dataHome};
    for (int i = 0; i < 3; ++i) {
        // "-" is tested before place() is applied and removes the variable; an empty table value
        // passes through and sets it empty.
        Environment::set(names[i], values[i] == QStringLiteral("-")
                                       ? std::nullopt
                                       : std::optional(QFile::encodeName(place(values[i]))));
    }
    // The installed copy's folder, which root could write.
    testing::TempProgramFolder program;
    // The marker is an empty file: its presence alone has to send the files to the user's folders,
    // even though this folder can be written.
    WriteFile(program.filePath(InstalledMarkerName()), QByteArray());
    testing::RecordingMessageBoxes boxes;
    testing::ScriptedInstanceGuard alone(true);

    const bool started = StartUp();
    // The results are taken before the current folder is put back and before any check, because a
    // failing QVERIFY leaves the function at once.
    const QString settingsFolder = SettingsFolder();
    const QString movieListFolder = MovieListFolder();
    const QString settingsFile = SettingsPath();
    QVERIFY(QDir::setCurrent(wasCurrent));

    QVERIFY(UsesUserFolders());
    // Nothing may have been written beside the marker, whether the start succeeded or was refused.
    QCOMPARE(Entries(program.path()), QStringList{InstalledMarkerName()});
    QCOMPARE(Entries(startFolder.path()), QStringList());
    // In these rows the start must be refused with exactly one warning, and there are no folders
    // to look at afterwards.
    if (settingsAt.isEmpty()) {
        QVERIFY(!started);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.constFirst().kind, QStringLiteral("warning"));
        QCOMPARE(boxes.shown.constFirst().text, QStringLiteral("Flickbin cannot start: ") + message);
        return;
    }
    QVERIFY(started);
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(Shown(boxes)));
    QCOMPARE(settingsFolder, place(settingsAt));
    QCOMPARE(movieListFolder, place(movieListAt));
    QVERIFY(QFileInfo(settingsFile).isFile());
    QCOMPARE(QFileInfo(settingsFile).absolutePath(), settingsFolder);
    // The file gets the ordinary mode, for example 0644 with a umask of 022; it is the folders
    // above it that are kept private.
    QCOMPARE(Mode(settingsFile), 0666 & ~Umask());
    // Each level that the program made is private; the ones that were there are as they were.
    for (const QString& made : {settingsAt, movieListAt}) {
        // Walks up one level at a time: "~/.config/APP", then "~/.config", and stops at "~", whose
        // mode is not checked.
        for (QString level = made; level != QStringLiteral("~");
             level = level.section(QLatin1Char('/'), 0, -2)) {
            // mid(2) cuts off "~/", so "~/.config" is looked up as ".config", the form used in the
            // existing column.
            const int expected = existing.contains(level.mid(2)) ? 0755 : 0700;
            QVERIFY2(Mode(place(level)) == expected,
                     qPrintable(QStringLiteral("%1: %2").arg(level).arg(Mode(place(level)), 0, 8)));
        }
    }
}

// A folder with neither file has no row, as the test expects a notice about copying at the first
// start.
void ReadOnlyInstallTest::readOnlyFolderFilesCopiedOnce_data()
{
    QTest::addColumn<bool>("holdsSettings");
    QTest::addColumn<bool>("holdsMovieList");
    QTest::newRow("both files") << true << true;
    QTest::newRow("the settings only") << true << false;
    QTest::newRow("the movie book only") << false << true;
}

// Starts twice from the same read-only folder. The first start must copy the files it finds and
// say so; the user's copies are then changed, and the second start must leave them alone and show
// nothing.
void ReadOnlyInstallTest::readOnlyFolderFilesCopiedOnce()
{
    QFETCH(bool, holdsSettings);
    QFETCH(bool, holdsMovieList);
    // Bytes that no decoding or line-end rule may touch.
    const QByteArray settings = ".main\r\ncaf\xe9\nsecond\r\n";
    // Mixes line ends, has extra empty lines, a byte that is not valid UTF-8 and text in a third
    // line, so reading and writing the list anew instead of copying it would likely show.
    const QByteArray movieList = "Alpha\n/films/a.mkv\n\n\nBeta\r\n/films/b\xff.mkv\r\nnote\r\n";

    ScratchFolder folder;
    QVERIFY(folder.isValid());
    if (holdsSettings) {
        // The files go in while the folder can still be written.
        WriteFile(folder.filePath(QStringLiteral("flickbin.fil")), settings);
    }
    if (holdsMovieList) {
        WriteFile(folder.filePath(QStringLiteral("movies.txt")), movieList);
    }
    QString why;
    if (!folder.setReadOnly(true, &why)) {
        QSKIP(qPrintable(why));
    }
    QTemporaryDir home;
    Environment environment;
    Environment::set("HOME", QFile::encodeName(home.path()));
    // With both XDG variables removed, the folders follow from HOME: .config for the settings and
    // .local/share for the movie book.
    Environment::set("XDG_CONFIG_HOME", std::nullopt);
    Environment::set("XDG_DATA_HOME", std::nullopt);
    const QString app = QCoreApplication::applicationName();
    const QString settingsFolder = home.filePath(QStringLiteral(".config/") + app);
    const QString movieListFolder = home.filePath(QStringLiteral(".local/share/") + app);
    const QString userSettings = settingsFolder + QStringLiteral("/flickbin.fil");
    const QString userMovieList = movieListFolder + QStringLiteral("/movies.txt");

    testing::RecordingMessageBoxes boxes;
    testing::ScriptedInstanceGuard alone(true);
    for (int start = 1; start <= 2; ++start) {
        // Both starts happen in one process, so the globals are reset to keep the first from
        // lending its state to the second.
        ResetGlobals();
        SetProgramFolder(folder.path());
        QVERIFY(StartUp());
        ResetGlobals();
        SetProgramFolder(QString());
        if (start == 2) {
            // Copied once: the user's own files, changed since, are the ones in use.
            QVERIFY2(boxes.shown.isEmpty(), qPrintable(Shown(boxes)));
            break;
        }
        QCOMPARE(boxes.shown.size(), 1);
        // Taking the box out leaves the list empty, so the check at the second start sees only
        // what that start showed.
        const auto [kind, caption, text] = boxes.shown.takeFirst();
        QCOMPARE(kind, QStringLiteral("notice"));
        QVERIFY2(text.contains(folder.path()), qPrintable(text));
        // The notice must name a destination exactly when a file was copied there.
        QCOMPARE(text.contains(settingsFolder), holdsSettings);
        QCOMPARE(text.contains(movieListFolder), holdsMovieList);
        if (holdsSettings) {
            QCOMPARE(ReadFile(userSettings), settings);
            // Differs from the original, so a second copy over it would show in the checks after
            // the loop.
            WriteFile(userSettings, ".main\r\nchanged\r\n");
        }
        if (holdsMovieList) {
            QCOMPARE(ReadFile(userMovieList), movieList);
            WriteFile(userMovieList, "Changed\r\n/films/c.mkv\r\n\r\n");
        } else {
            // Without a movie book to copy, the first start must not make one.
            QVERIFY(!QFile::exists(userMovieList));
        }
    }
    if (holdsSettings) {
        // Still the changed content, read after the second start.
        QCOMPARE(ReadFile(userSettings), ".main\r\nchanged\r\n");
    }
    if (holdsMovieList) {
        QCOMPARE(ReadFile(userMovieList), "Changed\r\n/films/c.mkv\r\n\r\n");
    }
    // The originals must be neither moved nor altered. For a file that was not there, ReadFile
    // gives an empty array, which matches the empty value expected.
    QCOMPARE(ReadFile(folder.filePath(QStringLiteral("flickbin.fil"))),
             holdsSettings ? settings : QByteArray());
    QCOMPARE(ReadFile(folder.filePath(QStringLiteral("movies.txt"))),
             holdsMovieList ? movieList : QByteArray());
}

// The namespace is entered before QApplication exists. Its result is not needed here: where it
// fails, ScratchFolder falls back to folder permissions, and the tests skip if those cannot bind
// either.
FAULTS_TEST_MAIN(ReadOnlyInstallTest)
#include "test_readonly_install.moc"
