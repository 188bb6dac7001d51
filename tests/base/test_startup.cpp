// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Start-up and shutdown: the single-instance test, the installation check, the first
// run, and keeping the settings file whatever goes wrong.

#include "base/globals.h"
#include "base/handover.h"
#include "base/instancelock.h"
#include "base/paths.h"
#include "base/savefile.h"
#include "base/seams.h"
#include "base/settings.h"
#include "base/startup.h"
#include "base/userfolders.h"
#include "base/version.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

// Spelled out by hand and not taken from FormatSection, so a change in the written layout shows up
// here. The header and 31 empty lines make 32 lines.
const QByteArray kFreshFile = [] {
    QByteArray out(".main\r\n");
    for (int i = 0; i < kSettingsLineCount; ++i) {
        out += "\r\n";
    }
    return out;
}();

// A folder on a small file system of its own, made read-only on demand. Only root
// can mount; elsewhere the tests that need it are skipped.
class MountedFolder
{
public:
    // The folder is made in any case, but it is a file system of its own only when isMounted()
    // says so. Callers must ask before they rely on it, and skip the test if not.
    explicit MountedFolder(const QString& path)
        : path_(path)
    {
        QDir().mkpath(path_);
        // The user is checked first, so without root no mount process is started at all.
        // QProcess::execute returns a negative number when a program cannot start or crashes, so
        // only 0 counts as mounted.
        mounted_ = geteuid() == 0 &&
                   QProcess::execute(QStringLiteral("mount"),
                                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                      QStringLiteral("size=1m"), QStringLiteral("tmpfs"), path_}) == 0;
    }
    // The lazy unmount (-l) detaches the folder even while a file in it is still open. An object
    // of this class has to be declared after the temporary folder it lies in: it is then destroyed
    // first, and the folder can be removed without a read-only mount inside.
    ~MountedFolder()
    {
        if (mounted_) {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path_});
        }
    }
    // A copy would unmount the same path a second time.
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;

    bool isMounted() const { return mounted_; }
    // Permission bits would not do here, since root may write past them; a read-only mount stops
    // root too. The kernel refuses this remount while a file there is open for writing, so a test
    // must close its own files first.
    bool makeReadOnly() const
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), path_}) == 0;
    }
    bool makeWritable() const
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,rw"), path_}) == 0;
    }

private:
    QString path_;
    bool mounted_ = false;
};

constexpr uid_t kOtherUser = 65534; // nobody
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Serves as a mask as well. Qt reports the rights of the current user in separate flags beside
// those for owner, group and others, and they have to be removed before a comparison with
// kOwnerOnly.
constexpr QFile::Permissions kEveryone = kOwnerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Environment variables set for a test and put back as they were after it.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    // Goes backwards because a variable may be set more than once. If XDG_RUNTIME_DIR is set
    // twice, the second entry holds the value of the first call, and only the entry made first
    // holds the original, so that one must be put back last.
    ~ScopedEnvironment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            // A variable that was set but empty is not the same as one that was unset, and qgetenv
            // alone returns an empty array for both.
            if (it->wasSet) {
                qputenv(it->name, it->value);
            } else {
                qunsetenv(it->name);
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // An empty value unsets the variable.
    void set(const char* name, const QString& value)
    {
        // The old state has to be recorded before the change, on every call.
        saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            // Encoded as a file name, because the values handed in are paths.
            qputenv(name, QFile::encodeName(value));
        }
    }

private:
    struct Saved
    {
        // Only the pointer is kept, so the name must live as long as this object. The callers pass
        // string literals.
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

} // namespace

class StartUpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstRunCreatesThirtyTwoLines();
    void secondCallOnlySetsTheTitle();
    void secondInstanceIsRefused();
    void installationProgramIsStartedInstead();
    void emptyInstallationProgramCountsAsAbsent();
    void installationProgramReallyStarts();
    void existingFileIsReadAndWrittenBack();
    void foreignSectionsAreKeptAtShutdown();
    void writeProtectedFolderUsesUserFolders();
    void failedSaveKeepsOldFileAndTellsUser();
    void unchangedSettingsNeedNoWritableFolder();
    void fileExists_data();
    void fileExists();
    void leftoversOfKilledSavesAreRemoved_data();
    void leftoversOfKilledSavesAreRemoved();
    void lockIsKeyedOnTheFolderItself();
    void lockFolderIsOnlyOneOfTheUsersOwn_data();
    void lockFolderIsOnlyOneOfTheUsersOwn();
    void lockHasOneHolderAndOutlivesNoDeadOne();
};

void StartUpTest::firstRunCreatesThirtyTwoLines()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    QVERIFY(StartUp());
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")), kFreshFile);
    // The settings file stays open after a successful start.
    QVERIFY(gSettingsFileNum != nullptr && gSettingsFileNum->isOpen());
    QCOMPARE(gMessageCaption, QStringLiteral("Flickbin " FLICKBIN_VERSION));
    // A save with nothing changed leaves the file as the first run made it.
    SaveSettings();
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")), kFreshFile);
}

void StartUpTest::secondCallOnlySetsTheTitle()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    QVERIFY(StartUp());
    // Both changes would give a repeated start away: with the guard now saying no, another
    // instance test would refuse it, and with the file gone, another first run would make it
    // again. The second call has to succeed and leave the file missing.
    alone.alone = false;
    gMessageCaption.clear();
    QFile::remove(folder.filePath(QStringLiteral("flickbin.fil")));
    QVERIFY(StartUp());
    QCOMPARE(gMessageCaption, gAppTitle);
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(!folder.exists(QStringLiteral("flickbin.fil")));
}

void StartUpTest::secondInstanceIsRefused()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    // The guard reports that another copy is running.
    ScriptedInstanceGuard another(false);
    QVERIFY(!StartUp());
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("notice"));
    QCOMPARE(boxes.shown.at(0).caption, QStringLiteral("Flickbin"));
    QCOMPARE(boxes.shown.at(0).text,
             QStringLiteral("You may only run one copy of Flickbin " FLICKBIN_VERSION));
    // The refusal comes before anything is written, so a second copy leaves no trace in the
    // folder.
    QVERIFY(!folder.exists(QStringLiteral("flickbin.fil")));
    QVERIFY(!gStartupDone);
}

void StartUpTest::installationProgramIsStartedInstead()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    // Records what would be started instead of starting it, so the script below needs neither real
    // content nor the right to be executed.
    RecordingProgramStarter programs;
    ScriptedInstanceGuard alone(true);
    folder.write(QStringLiteral("setup.exe"), "#!/bin/sh\n");
    QVERIFY(!StartUp());
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.at(0).text,
             QStringLiteral(
                 "The setup program must be executed first, and you may not setup into the same directory!"));
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("notice"));
    // One start, with the path of the program as its only entry and no arguments.
    QCOMPARE(programs.started, QList<QStringList>{{folder.filePath(QStringLiteral("setup.exe"))}});
    QVERIFY(!folder.exists(QStringLiteral("flickbin.fil")));

    // Failing to start it still ends the program, after the same message.
    programs.succeed = false;
    // Start-up has to run from the beginning again for the second attempt.
    ResetGlobals();
    QVERIFY(!StartUp());
    QVERIFY(!folder.exists(QStringLiteral("flickbin.fil")));
}

void StartUpTest::emptyInstallationProgramCountsAsAbsent()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    RecordingProgramStarter programs;
    ScriptedInstanceGuard alone(true);
    // Present but without content. The installation check must treat it as missing, in line with
    // fileExists below, and go on to a normal first run.
    folder.write(QStringLiteral("setup.exe"), QByteArray());
    QVERIFY(StartUp());
    QVERIFY(programs.started.isEmpty());
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")), kFreshFile);
}

void StartUpTest::installationProgramReallyStarts()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    // No recording starter is in place in this test, so StartUp launches a real process, and this
    // file is the proof that it ran.
    const QString mark = folder.filePath(QStringLiteral("setup-ran"));
    // The script finds its folder from its own path, so the test does not depend on the working
    // directory the process is given.
    folder.write(QStringLiteral("setup.exe"), "#!/bin/sh\necho ran > \"$(dirname \"$0\")/setup-ran\"\n");
    // The kernel runs a script by its path only if it is marked as executable.
    QFile::setPermissions(folder.filePath(QStringLiteral("setup.exe")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!StartUp());
    // The script is a process of its own and may still be running when StartUp returns, so the
    // mark is awaited for up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(mark), 5000);
}

void StartUpTest::existingFileIsReadAndWrittenBack()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    // LF-only, bytes that are not UTF-8, and a line with trailing blanks.
    folder.write(QStringLiteral("flickbin.fil"), ".main\nfirst\n\xe9t\xe9 \xff\nlast  \n");
    QVERIFY(StartUp());
    QCOMPARE(gSettings.at(0), QByteArray("first"));
    QCOMPARE(gSettings.at(1), QByteArray("\xe9t\xe9 \xff"));
    // Trailing blanks belong to the value and must survive both reading and writing.
    QCOMPARE(gSettings.at(2), QByteArray("last  "));
    SaveSettings();
    QByteArray crlf;
    // Three of the 31 lines are in use, which leaves 28 empty ones. The LF ends of the input come
    // back as CR LF.
    for (int i = 0; i < 28; ++i) {
        crlf += "\r\n";
    }
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")),
             QByteArray(".main\r\nfirst\r\n\xe9t\xe9 \xff\r\nlast  \r\n") + crlf);
    QVERIFY(boxes.shown.isEmpty());
}

void StartUpTest::foreignSectionsAreKeptAtShutdown()
{
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    folder.write(QStringLiteral("flickbin.fil"), ".other\r\nforeign\r\n.main\r\nmine\r\n.last\r\nz\r\n");
    QVERIFY(StartUp());
    QCOMPARE(gSettings.at(0), QByteArray("mine"));
    SaveSettings();
    // The main section first, as the program writes it; the other sections after it.
    QByteArray expected = ".main\r\nmine\r\n";
    // Starts at 1 because "mine" fills the first of the 31 places, so 30 empty lines follow it.
    for (int i = 1; i < kSettingsLineCount; ++i) {
        expected += "\r\n";
    }
    expected += ".other\r\nforeign\r\n.last\r\nz\r\n";
    QCOMPARE(folder.read(QStringLiteral("flickbin.fil")), expected);
    QVERIFY(boxes.shown.isEmpty());
}

// An installed copy in a folder it cannot write: the first start makes the settings
// file in the user's configuration folder, as it would have made it beside the
// program, and the program folder is left alone. The installation check still looks
// beside the program.
void StartUpTest::writeProtectedFolderUsesUserFolders()
{
    TempProgramFolder folder;
    MountedFolder mount(folder.filePath(QStringLiteral("ro")));
    if (!mount.isMounted() || !mount.makeReadOnly()) {
        QSKIP("needs root to mount a read-only folder");
    }
    // The old values are put back before the first check below, since a failing QVERIFY leaves the
    // function at once and would hand the changed environment to the tests that follow.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.filePath(QStringLiteral("home/config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("home/data"))));
    SetProgramFolder(folder.filePath(QStringLiteral("ro")));
    RecordingMessageBoxes boxes;
    RecordingProgramStarter programs;
    ScriptedInstanceGuard alone(true);
    const bool started = StartUp();
    // Both paths are asked for while the changed environment is still in force, as the standard
    // locations are worked out from it.
    const QString settings = SettingsPath();
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    QVERIFY(started);
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(programs.started.isEmpty());
    QVERIFY(UsesUserFolders());
    QCOMPARE(settings, folder.filePath(QStringLiteral("home/config/") + QCoreApplication::applicationName() +
                                       QStringLiteral("/flickbin.fil")));
    QCOMPARE(folder.read(QStringLiteral("home/config/") + QCoreApplication::applicationName() +
                         QStringLiteral("/flickbin.fil")),
             kFreshFile);
    // Asked after the environment has been put back, so the program must still be using the folder
    // that belonged to its start.
    QCOMPARE(MovieListFolder(), dataFolder);
    QVERIFY(QFileInfo(dataFolder).isDir());
    // Not even a temporary file may be left beside the program.
    QCOMPARE(QDir(folder.filePath(QStringLiteral("ro"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

void StartUpTest::failedSaveKeepsOldFileAndTellsUser()
{
    TempProgramFolder folder;
    MountedFolder mount(folder.filePath(QStringLiteral("ro")));
    if (!mount.isMounted()) {
        QSKIP("needs root to mount a read-only folder");
    }
    const QString programFolder = folder.filePath(QStringLiteral("ro"));
    SetProgramFolder(programFolder);
    // One line only, while the program writes all 31. The save therefore has something to write
    // even though no setting is changed, and so runs into the read-only folder.
    const QByteArray old(".main\r\nkeep me\r\n");
    {
        // The block closes this file before the remount, which would otherwise fail because of the
        // open writer.
        QFile file(programFolder + QStringLiteral("/flickbin.fil"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    QVERIFY(StartUp());
    QVERIFY(mount.makeReadOnly());
    // Retry while the fault lasts asks again; Cancel leaves the old file.
    boxes.retries = 1;
    // One Retry is granted: the first box is answered with Retry, the save fails again, and the
    // second box ends it with Cancel. That makes two boxes.
    SaveSettings();
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("retry"));
    QVERIFY(boxes.shown.at(0).text.contains(programFolder + QStringLiteral("/flickbin.fil")));
    QFile file(programFolder + QStringLiteral("/flickbin.fil"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Both failed attempts must leave the old bytes whole, neither cut short nor partly
    // overwritten.
    QCOMPARE(file.readAll(), old);
    file.close();

    // The user mends the fault while asked, and Retry saves.
    boxes.shown.clear();
    boxes.retries = 1;
    gSettings.at(0) = "changed";
    // Runs while the box is up, so the folder is writable again by the time Retry is carried out.
    // The function refers to mount, which is declared before boxes and so outlives it.
    boxes.whileAsked = [&mount] { mount.makeWritable(); };
    SaveSettings();
    // One question was enough: the attempt after it succeeded and did not ask again.
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith(".main\r\nchanged\r\n"));
}

// A file that already holds what shutdown would write is left alone, so a folder
// that turned read-only (or a full disk) asks nothing at an ordinary exit.
void StartUpTest::unchangedSettingsNeedNoWritableFolder()
{
    TempProgramFolder folder;
    MountedFolder mount(folder.filePath(QStringLiteral("ro")));
    if (!mount.isMounted()) {
        QSKIP("needs root to mount a read-only folder");
    }
    const QString programFolder = folder.filePath(QStringLiteral("ro"));
    SetProgramFolder(programFolder);
    SettingsLines lines;
    lines.at(0) = "kept";
    // Already in the exact form that the save would give, with all 31 lines first and the foreign
    // section behind them. A shorter main section would count as a difference and force a write.
    const QByteArray old = FormatSection(QStringLiteral("main"), lines) + ".other\r\nforeign\r\n";
    {
        QFile file(programFolder + QStringLiteral("/flickbin.fil"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    QVERIFY(StartUp());
    QVERIFY(mount.makeReadOnly());
    SaveSettings();
    // With the folder read-only, any attempt to write would have led to a box, so none shown means
    // none was made.
    QVERIFY(boxes.shown.isEmpty());
    QFile file(programFolder + QStringLiteral("/flickbin.fil"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

void StartUpTest::fileExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("non-empty file") << "full" << true;
    // Only a file with content counts, so an empty one is reported like a missing one. The same
    // holds for a folder, whatever is in it.
    QTest::newRow("empty file") << "empty" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("empty name") << "" << false;
}

void StartUpTest::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    TempProgramFolder folder;
    folder.write(QStringLiteral("full"), "x");
    folder.write(QStringLiteral("empty"), QByteArray());
    QDir(folder.path()).mkdir(QStringLiteral("folder"));
    // An empty name is passed on as it is and not joined to the folder, so that FileExists really
    // gets no name.
    QCOMPARE(FileExists(name.isEmpty() ? QString() : folder.filePath(name)), exists);
}

void StartUpTest::leftoversOfKilledSavesAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // A leftover is named by a dot, the name of the file being saved, ".flickbin-save-" and
    // exactly eight lower-case hexadecimal digits. The rows marked false each miss one part of
    // this, or are not a plain file, and belong to the user.
    QTest::newRow("settings file's") << ".flickbin.fil.flickbin-save-0a1b2c3d" << true;
    QTest::newRow("movie list's") << ".movies.txt.flickbin-save-deadbeef" << true;
    QTest::newRow("resume file's") << ".flickbin.resume.flickbin-save-01234567" << true;
    QTest::newRow("the user's copy of the resume file") << "flickbin.resume.Old" << false;
    QTest::newRow("the file itself") << "movies.txt" << false;
    QTest::newRow("seven digits") << ".movies.txt.flickbin-save-0a1b2c3" << false;
    QTest::newRow("nine digits") << ".movies.txt.flickbin-save-0a1b2c3d4" << false;
    QTest::newRow("capital digits") << ".movies.txt.flickbin-save-0A1B2C3D" << false;
    QTest::newRow("not hidden") << "movies.txt.flickbin-save-0a1b2c3d" << false;
    QTest::newRow("another file's") << ".notes.txt.flickbin-save-0a1b2c3d" << false;
    QTest::newRow("the user's backup") << "movies.txt.Backup" << false;
    QTest::newRow("the user's copy of Friday") << "movies.txt.Friday" << false;
    QTest::newRow("the user's old settings") << "flickbin.fil.OldOne" << false;
    QTest::newRow("mixed case, as other savers leave") << "movies.txt.AbCdEf" << false;
    // "folder:" here and "link:" in the next row are not part of the name. They tell the test what
    // kind of entry to plant.
    QTest::newRow("a folder of that name") << "folder:.movies.txt.flickbin-save-0a1b2c3d" << false;
    QTest::newRow("a link of that name") << "link:.movies.txt.flickbin-save-0a1b2c3d" << false;
}

void StartUpTest::leftoversOfKilledSavesAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QCOMPARE(TemporaryNameFor(QStringLiteral("movies.txt"), 0xdeadbeef),
             QStringLiteral(".movies.txt.flickbin-save-deadbeef"));
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    const QByteArray list = "Kept\r\n/m/kept.mkv\r\n\r\n";
    folder.write(QStringLiteral("movies.txt"), list);
    // The link row points here. Its content is checked at the end, to show that nothing was done
    // to the file behind the link.
    folder.write(QStringLiteral("target"), "not ours");
    QString planted = name;
    if (name.startsWith(QLatin1String("folder:"))) {
        // Cuts off the seven characters of "folder:"; for "link:" below it is five.
        planted = name.mid(7);
        QVERIFY(QDir(folder.path()).mkdir(planted));
    } else if (name.startsWith(QLatin1String("link:"))) {
        planted = name.mid(5);
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("target")), folder.filePath(planted)));
    } else if (planted != QLatin1String("movies.txt")) {
        // The row for movies.txt plants nothing, because writing here would destroy the list whose
        // content is checked below.
        folder.write(planted, "half a save");
    }
    // Only what a save leaves: the name matches, and it is a plain file.
    QCOMPARE(IsLeftoverOfSave(planted, QStringLiteral("movies.txt")) ||
                 IsLeftoverOfSave(planted, QStringLiteral("flickbin.fil")) ||
                 IsLeftoverOfSave(planted, QStringLiteral("flickbin.resume")),
             removed || name.contains(QLatin1Char(':')));

    // The removal is part of the start. The folder and link rows pass the test by name above and
    // must still survive this call, so StartUp cannot go by the name alone.
    QVERIFY(StartUp());
    const QFileInfo after(folder.filePath(planted));
    // exists() follows a link and says no when the target is missing, so a link is asked for
    // separately.
    QCOMPARE(after.exists() || after.isSymLink(), !removed);
    QCOMPARE(folder.read(QStringLiteral("movies.txt")), list);
    QCOMPARE(folder.read(QStringLiteral("target")), QByteArray("not ours"));
    QVERIFY(folder.exists(QStringLiteral("flickbin.fil")));
    QVERIFY(boxes.shown.isEmpty());
}

void StartUpTest::lockIsKeyedOnTheFolderItself()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QDir().mkpath(other));
    QVERIFY(QFile::link(program, dir.filePath(QStringLiteral("link"))));

    const QString name = InstanceLockName(program);
    QVERIFY(name.startsWith(QLatin1String("flickbin-")) && name.endsWith(QLatin1String(".lock")));
    // The same folder however it is reached; another folder has a lock of its own.
    QCOMPARE(InstanceLockName(dir.filePath(QStringLiteral("link"))), name);
    QCOMPARE(InstanceLockName(program + QStringLiteral("/")), name);
    QCOMPARE(InstanceLockName(dir.filePath(QStringLiteral("other/../program"))), name);
    QVERIFY(InstanceLockName(other) != name);

    // A private runtime folder in the environment holds the lock; the place every
    // start meets as well is the same whatever the environment says.
    ScopedEnvironment environment;
    // Read before the environment is touched, to have something to compare with afterwards.
    const QString anchor = InstanceLockAnchorFolder();
    QVERIFY(!anchor.isEmpty());
    // QTemporaryDir makes its folder for the owner alone, which is what lets it pass as a private
    // runtime folder.
    environment.set("XDG_RUNTIME_DIR", dir.path());
    QCOMPARE(InstanceLockFolder(), dir.path());
    QCOMPARE(InstanceLockAnchorFolder(), anchor);
    // With the variable unset the lock goes to the common place itself, so both functions name one
    // folder.
    environment.set("XDG_RUNTIME_DIR", QString());
    QCOMPARE(InstanceLockFolder(), anchor);
    const QFileInfo info(anchor);
    QCOMPARE(info.ownerId(), ::getuid());
    // The owner has all rights and nobody else has any, which is mode 0700.
    QCOMPARE(info.permissions() & kEveryone, kOwnerOnly);
}

void StartUpTest::lockFolderIsOnlyOneOfTheUsersOwn_data()
{
    // runtime: what $XDG_RUNTIME_DIR names; temp: what lies at $TMPDIR/flickbin-UID
    // before the start; cache: what lies at $HOME/.cache/flickbin; chosen: where the
    // lock goes ("" when nowhere).
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("a private runtime folder") << "private"
                                              << "none"
                                              << "none"
                                              << "runtime";
    // The folder is our own but open to others, so it is passed over. The next place does not
    // exist yet and can be made with the right mode, which is why the lock ends up there.
    QTest::newRow("runtime folder others may read") << "0755"
                                                    << "none"
                                                    << "none"
                                                    << "temp";
    QTest::newRow("runtime folder of another user") << "other user"
                                                    << "none"
                                                    << "none"
                                                    << "temp";
    QTest::newRow("runtime folder through a link") << "link"
                                                   << "none"
                                                   << "none"
                                                   << "temp";
    QTest::newRow("relative runtime folder") << "relative"
                                             << "none"
                                             << "none"
                                             << "temp";
    // The place in the temporary folder is taken, so the search moves on to the cache folder. It
    // does not try another name beside the first.
    QTest::newRow("temp folder made first by another user") << "unset"
                                                            << "other user"
                                                            << "none"
                                                            << "cache";
    QTest::newRow("temp folder of ours others may read") << "unset"
                                                         << "0755"
                                                         << "none"
                                                         << "cache";
    // The target would pass every check. The place is refused because it is a link, wherever that
    // leads.
    QTest::newRow("temp folder a link to a private one") << "unset"
                                                         << "link"
                                                         << "none"
                                                         << "cache";
    // A relative cache home is ignored and the usual .cache in the home folder is used in its
    // place, so "cache" is still the answer.
    QTest::newRow("relative cache home") << "unset"
                                         << "other user"
                                         << "relative"
                                         << "cache";
    // Every place fails for a reason of its own: too open, owned by someone else, and a link.
    // There is then no folder at all.
    QTest::newRow("nothing safe") << "0755"
                                  << "other user"
                                  << "link"
                                  << "";
}

void StartUpTest::lockFolderIsOnlyOneOfTheUsersOwn()
{
    QFETCH(QString, runtime);
    QFETCH(QString, temp);
    QFETCH(QString, cache);
    QFETCH(QString, chosen);
    const bool asRoot = ::geteuid() == 0;
    if ((runtime == QLatin1String("other user") || temp == QLatin1String("other user")) && !asRoot) {
        QSKIP("giving a folder to another user needs root");
    }
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
    struct stat info = {};
    // If /run/user holds a usable folder for this user, it is taken before the temporary and cache
    // folders, and these rows could not reach them. lstat is used so that a link there does not
    // count. The row that expects the runtime folder still runs, as the variable comes first.
    if (chosen != QLatin1String("runtime") && ::lstat("/run/user/" + uid, &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0777) == 0700) {
        QSKIP("this machine's own runtime folder of the user comes before the places tried here");
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    // The mode is set in a second step because the one that mkpath gives depends on the umask of
    // the process.
    const auto make = [](const QString& path, QFile::Permissions mode) {
        return QDir().mkpath(path) && QFile::setPermissions(path, mode);
    };
    // lchown changes a link itself and not its target. The link planted below points to a file
    // that does not exist, so plain chown would fail on it.
    const auto giveAway = [](const QString& path) {
        return ::lchown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) == 0;
    };
    const QFile::Permissions open =
        kOwnerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QFile::Permissions everyone = kEveryone;

    ScopedEnvironment environment;
    QString runtimePath = root.filePath(QStringLiteral("runtime"));
    // Made in every row, since it is the target of whichever link a row asks for. It would itself
    // be acceptable, so only the link can be the ground for refusal.
    QVERIFY(make(root.filePath(QStringLiteral("private")), kOwnerOnly));
    if (runtime == QLatin1String("private")) {
        QVERIFY(make(runtimePath, kOwnerOnly));
    } else if (runtime == QLatin1String("0755")) {
        QVERIFY(make(runtimePath, open));
    } else if (runtime == QLatin1String("other user")) {
        // The mode is right on purpose, which leaves the foreign owner as the only thing to
        // refuse.
        QVERIFY(make(runtimePath, kOwnerOnly));
        QVERIFY(giveAway(runtimePath));
    } else if (runtime == QLatin1String("link")) {
        QVERIFY(QFile::link(root.filePath(QStringLiteral("private")), runtimePath));
    } else if (runtime == QLatin1String("relative")) {
        // Left without a folder in front, so the environment holds a path that depends on the
        // working directory.
        runtimePath = QStringLiteral("runtime");
    }
    environment.set("XDG_RUNTIME_DIR", runtime == QLatin1String("unset") ? QString() : runtimePath);

    const QString tempRoot = root.filePath(QStringLiteral("tmp"));
    QVERIFY(make(tempRoot, everyone));
    environment.set("TMPDIR", tempRoot);
    // The user's number is part of the name, so that users who share a temporary folder do not get
    // in each other's way.
    const QString tempPath = QDir(tempRoot).filePath(QStringLiteral("flickbin-") + QString::fromLatin1(uid));
    const QString planted = QDir(tempPath).filePath(InstanceLockName(dir.path()));
    if (temp == QLatin1String("other user")) {
        // The attack: another user makes the folder first, open to all, and plants the
        // lock's name as a link to a file of the victim's.
        QVERIFY(make(tempPath, everyone));
        // The file "victim" is never made by the test. Opening the planted name for writing and
        // following the link would create it, and that is what the check further down looks for.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("victim")), planted));
        QVERIFY(giveAway(planted));
        QVERIFY(giveAway(tempPath));
    } else if (temp == QLatin1String("0755")) {
        QVERIFY(make(tempPath, open));
    } else if (temp == QLatin1String("link")) {
        QVERIFY(QFile::link(root.filePath(QStringLiteral("private")), tempPath));
    }

    const QString home = root.filePath(QStringLiteral("home"));
    QVERIFY(make(home, kOwnerOnly));
    environment.set("HOME", home);
    // An empty string unsets the variable, so the default below the home folder applies.
    environment.set("XDG_CACHE_HOME",
                    cache == QLatin1String("relative") ? QStringLiteral("cache") : QString());
    const QString cachePath = QDir(home).filePath(QStringLiteral(".cache/flickbin"));
    if (cache == QLatin1String("link")) {
        // Only the parent is made as a real folder; the last part of the path is the link.
        QVERIFY(QDir().mkpath(QDir(home).filePath(QStringLiteral(".cache"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("private")), cachePath));
    }

    const QFileInfo tempBefore(tempPath);
    QStringList refused;
    const QString folder = InstanceLockFolder(&refused);
    const QString expected = chosen == QLatin1String("runtime") ? runtimePath
                             : chosen == QLatin1String("temp")  ? tempPath
                             : chosen == QLatin1String("cache") ? cachePath
                                                                : QString();
    QCOMPARE(folder, expected);
    if (!folder.isEmpty()) {
        // Whatever was chosen, made or found, is the user's alone.
        const QFileInfo place(folder);
        QVERIFY(place.isDir() && !place.isSymLink());
        QCOMPARE(place.ownerId(), ::getuid());
        QCOMPARE(place.permissions() & kEveryone, kOwnerOnly);
        // The hand-over socket lies in the same folder as the lock, so it has the same protection.
        QCOMPARE(QFileInfo(HandOverSocketName(dir.path())).absolutePath(), folder);
    }
    // A folder that failed the check is left as it was found, never mended.
    if (temp != QLatin1String("none")) {
        const QFileInfo tempAfter(tempPath);
        QCOMPARE(tempAfter.isSymLink(), tempBefore.isSymLink());
        QCOMPARE(tempAfter.ownerId(), tempBefore.ownerId());
        QCOMPARE(tempAfter.permissions(), tempBefore.permissions());
        QVERIFY(!tempAfter.isSymLink() ||
                tempAfter.symLinkTarget() == root.filePath(QStringLiteral("private")));
    }
    if (temp == QLatin1String("other user")) {
        // Even in such a folder, the planted name is not taken for a lock.
        HeldLock lock;
        // Failed, and not HeldElsewhere: the latter would tell the user that another copy is
        // running when there is none.
        QCOMPARE(lock.tryLock(planted), HeldLock::Outcome::Failed);
        QVERIFY(!lock.error().isEmpty());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("victim"))));
        // Nothing was added beside the planted link. QDir::System is needed because Qt leaves
        // links with a missing target out of a listing without it.
        QCOMPARE(
            QDir(tempPath).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{InstanceLockName(dir.path())});
    }
    if (!expected.isEmpty()) {
        return;
    }
    // Nowhere safe: the start is refused with a warning that names each place and why,
    // rather than run without a lock.
    QCOMPARE(refused.size(), 4);
    TempProgramFolder program;
    RecordingMessageBoxes boxes;
    // No scripted guard is in place in this test, so this is the real claim, and it meets the
    // folders set up above.
    QVERIFY(!Instances().claim());
    const QString failure = Instances().failure();
    for (const QString& place :
         {runtimePath, QStringLiteral("/run/user/") + QString::fromLatin1(uid), tempPath, cachePath}) {
        QVERIFY2(failure.contains(place), qPrintable(failure));
    }
    // Two of the reasons are certain in this row: the cache folder is a link, and the temporary
    // one belongs to another user.
    QVERIFY2(failure.contains(QLatin1String("symbolic link")) &&
                 failure.contains(QLatin1String("another user")),
             qPrintable(failure));
    QVERIFY(!StartUp());
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("warning"));
    // StartUp shows the text of the failure as it is, as a warning and not as the notice about a
    // second copy.
    QCOMPARE(boxes.shown.at(0).text, failure);
    QVERIFY(!program.exists(QStringLiteral("flickbin.fil")));
}

// The lock's own rules, within one process: two opens of the file are two would-be
// holders to flock(), as two processes are.
void StartUpTest::lockHasOneHolderAndOutlivesNoDeadOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("program.lock"));
    {
        // What a killed holder leaves: the file, held by nobody.
        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        // The file alone must not count as a lock, whatever is written in it, or a crash would
        // keep the program from starting again.
        left.write("4242\nflickbin\nelsewhere\n");
    }
    // Held by pointer so that the lock can be let go in the middle of the test.
    auto first = std::make_unique<HeldLock>();
    QCOMPARE(first->tryLock(path), HeldLock::Outcome::Held);
    // Asking again while holding it is answered with Held; the object does not collide with its
    // own lock.
    QCOMPARE(first->tryLock(path), HeldLock::Outcome::Held);
    QFile holder(path);
    QVERIFY(holder.open(QIODevice::ReadOnly));
    // The first line names the process that holds the lock. It is this process now, so the lines
    // of the dead holder were replaced.
    QCOMPARE(holder.readLine().trimmed(), QByteArray::number(static_cast<qlonglong>(::getpid())));
    HeldLock second;
    // Taken by someone else is told apart from not being able to lock at all, which the last check
    // shows.
    QCOMPARE(second.tryLock(path), HeldLock::Outcome::HeldElsewhere);
    QVERIFY(!second.isHeld());
    // Let go: the file goes with it, and the next one takes the lock.
    first.reset();
    QVERIFY(!QFile::exists(path));
    // An object that was turned away can try again; the refusal leaves nothing behind in it that
    // stands in the way.
    QCOMPARE(second.tryLock(path), HeldLock::Outcome::Held);
    HeldLock nowhere;
    // The folder is missing and is not made for the purpose, so the file cannot be opened and the
    // attempt fails.
    QCOMPARE(nowhere.tryLock(dir.filePath(QStringLiteral("no/such/folder.lock"))), HeldLock::Outcome::Failed);
}

QTEST_GUILESS_MAIN(StartUpTest)
#include "test_startup.moc"
