// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file and the movie book when the disk works against them: a
// read-only program folder at start-up and at shutdown, a full disk at shutdown, and
// a process killed while it saves. Whatever happens, each file keeps either its old
// or its new content, whole, and the user is told of a failure.

#include "faultsupport.h"
#include "savecontent.h"

#include "base/globals.h"
#include "base/paths.h"
#include "base/resumepoints.h"
#include "base/settings.h"
#include "base/startup.h"
#include "base/userfolders.h"
#include "book/config.h"
#include "book/movielist.h"
#include "controls/toolbutton.h"
#include "controls/videowindow.h"
#include "player/movies.h"
#include "player/snapshots.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>

using faults::ReadFile;
using faults::ScratchFolder;
using faults::WriteFile;

namespace {

const QString kSettingsFile = QStringLiteral("flickbin.fil");
const QString kMovieFile = QStringLiteral("movies.txt");

const QByteArray kOldSettings = ".main\r\nold first\r\nold second\r\n";
const QByteArray kOldMovies = "Old title\r\n/films/old.mkv\r\n\r\nSecond\r\n/films/second.mkv\r\n\r\n";

// Global state reset and the program folder pointed at the scratch folder, for one test.
class ProgramIn
{
public:
    explicit ProgramIn(const ScratchFolder& folder)
    {
        ResetGlobals();
        SetProgramFolder(folder.path());
    }
    ~ProgramIn()
    {
        ResetGlobals();
        SetProgramFolder(QString());
    }
    ProgramIn(const ProgramIn&) = delete;
    ProgramIn& operator=(const ProgramIn&) = delete;

    testing::RecordingMessageBoxes messages;
    testing::RecordingProgramStarter programs;
    testing::ScriptedInstanceGuard instances{true};
};

QStringList Texts(const testing::RecordingMessageBoxes& messages)
{
    QStringList texts;
    for (const auto& shown : messages.shown) {
        texts.append(shown.kind + QStringLiteral(": ") + shown.text);
    }
    return texts;
}

// The user's configuration and data folders pointed at a fresh folder (or the one
// given) for one test, as XDG_CONFIG_HOME and XDG_DATA_HOME do for the program.
class UserPlaces
{
public:
    explicit UserPlaces(const QString& home = QString())
        : home_(home.isEmpty() ? dir_.path() : home)
        , oldConfig_(qgetenv("XDG_CONFIG_HOME"))
        , oldData_(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_ + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_ + QStringLiteral("/data")));
    }
    ~UserPlaces()
    {
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        qputenv("XDG_DATA_HOME", oldData_);
    }
    UserPlaces(const UserPlaces&) = delete;
    UserPlaces& operator=(const UserPlaces&) = delete;

    QString settingsFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
               QStringLiteral("/flickbin.fil");
    }
    QString movieFile() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
               QStringLiteral("/movies.txt");
    }

private:
    QTemporaryDir dir_;
    QString home_;
    QByteArray oldConfig_;
    QByteArray oldData_;
};

// Opens the movie book as the player's button does, changes every path and setting
// to one of the given length, and closes the player window as the user does: the
// book saves, then the settings.
void ShutDownWithChanges(movies& player, int length = 4000)
{
    player.CUAToolButton(4)->click();
    QVERIFY(player.movieBook() != nullptr);
    for (int i = 0; i < player.movieBook()->List1()->count(); ++i) {
        gMoviePaths.at(static_cast<std::size_t>(i)) = "/films/new " + QByteArray(length, 'n') + ".mkv";
    }
    gSettings.fill(QByteArray(length, 'n'));
    player.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class StorageFaultsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readOnlyFolderKeepsFilesPerUser();
    void readOnlyFolderWithFilesAtStartUp();
    void readOnlyFolderAndNoUserFolder();
    void readOnlyFolderAtShutdown();
    void fullDiskAtShutdown_data();
    void fullDiskAtShutdown();
    void fullDiskAtAnOrdinaryExit();
    void fullDiskWhileSavingAPicture();
    void killedWhileSaving();
    void resumeFileCannotBeWrittenAtShutdown_data();
    void resumeFileCannotBeWrittenAtShutdown();
};

// A first run in a folder where nothing can be created, as an installed copy is: the
// settings file and the movie list are made in the user's own folders instead, as
// they would have been in the program folder, and nothing is told.
void StorageFaultsTest::readOnlyFolderKeepsFilesPerUser()
{
    ScratchFolder folder;
    QVERIFY(folder.isValid());
    QString why;
    if (!folder.setReadOnly(true, &why)) {
        QSKIP(qPrintable(why));
    }
    UserPlaces user;
    ProgramIn program(folder);
    {
        movies player;
        QVERIFY(player.load());
        QVERIFY(UsesUserFolders());
        QCOMPARE(ReadFile(user.settingsFile()).count("\r\n"), 32);
        ShutDownWithChanges(player, 10);
    }
    QVERIFY2(program.messages.shown.isEmpty(), qPrintable(Texts(program.messages).join(u'\n')));
    QVERIFY(ReadFile(user.settingsFile()).startsWith(".main\r\n" + QByteArray(10, 'n') + "\r\n"));
    QCOMPARE(ReadFile(user.movieFile()), QByteArray());
    QCOMPARE(folder.strayFiles({}), QStringList());
}

// A read-only folder that holds both files: they stay as they are, and the user's own
// files are the ones in use, read and saved; the settings, which the user had none of,
// are copied from the folder first, and the user is told.
void StorageFaultsTest::readOnlyFolderWithFilesAtStartUp()
{
    ScratchFolder folder;
    QVERIFY(folder.isValid());
    WriteFile(folder.filePath(kSettingsFile), kOldSettings);
    WriteFile(folder.filePath(kMovieFile), kOldMovies);
    QString why;
    if (!folder.setReadOnly(true, &why)) {
        QSKIP(qPrintable(why));
    }
    UserPlaces user;
    QVERIFY(QDir().mkpath(QFileInfo(user.movieFile()).absolutePath()));
    WriteFile(user.movieFile(), "Mine\r\n/films/mine.mkv\r\n\r\n");
    ProgramIn program(folder);
    {
        movies player;
        QVERIFY(player.load());
        QCOMPARE(gSettings.at(0), QByteArray("old first"));
        ShutDownWithChanges(player, 10);
    }
    QCOMPARE(Texts(program.messages).size(), 1);
    QVERIFY2(Texts(program.messages).constFirst().startsWith(QStringLiteral("notice: ")),
             qPrintable(Texts(program.messages).join(u'\n')));
    QCOMPARE(ReadFile(user.movieFile()), "Mine\r\n/films/new " + QByteArray(10, 'n') + ".mkv\r\n\r\n");
    QVERIFY(ReadFile(user.settingsFile()).startsWith(".main\r\n" + QByteArray(10, 'n') + "\r\n"));
    QCOMPARE(ReadFile(folder.filePath(kSettingsFile)), kOldSettings);
    QCOMPARE(ReadFile(folder.filePath(kMovieFile)), kOldMovies);
    QCOMPARE(folder.strayFiles({kSettingsFile, kMovieFile}), QStringList());
}

// Neither the program folder nor the user's folder can be written: start-up ends with
// a message naming the settings file instead of looping.
void StorageFaultsTest::readOnlyFolderAndNoUserFolder()
{
    ScratchFolder folder;
    QVERIFY(folder.isValid());
    QString why;
    if (!folder.setReadOnly(true, &why)) {
        QSKIP(qPrintable(why));
    }
    UserPlaces user(folder.filePath(QStringLiteral("home")));
    ProgramIn program(folder);
    QVERIFY(!StartUp());
    QCOMPARE(program.messages.shown.size(), 1);
    QCOMPARE(program.messages.shown.constFirst().kind, QStringLiteral("warning"));
    QVERIFY2(program.messages.shown.constFirst().text.contains(user.settingsFile()),
             qPrintable(program.messages.shown.constFirst().text));
    QCOMPARE(folder.strayFiles({}), QStringList());
}

// The folder turns read-only while the program runs (a remount, a removed medium's
// write switch): the shutdown fails loudly and the files keep their old content;
// once the folder is writable again the next shutdown saves.
void StorageFaultsTest::readOnlyFolderAtShutdown()
{
    ScratchFolder folder;
    QVERIFY(folder.isValid());
    WriteFile(folder.filePath(kSettingsFile), kOldSettings);
    WriteFile(folder.filePath(kMovieFile), kOldMovies);
    QString why;
    if (!folder.setReadOnly(false, &why)) {
        QSKIP(qPrintable(why));
    }
    {
        ProgramIn program(folder);
        movies player;
        QVERIFY(player.load());
        QVERIFY(folder.setReadOnly(true, &why));
        ShutDownWithChanges(player);
        QCOMPARE(program.messages.shown.size(), 2);
        QCOMPARE(ReadFile(folder.filePath(kSettingsFile)), kOldSettings);
        QCOMPARE(ReadFile(folder.filePath(kMovieFile)), kOldMovies);
    }
    QVERIFY(folder.setReadOnly(false, &why));
    {
        ProgramIn program(folder);
        movies player;
        QVERIFY(player.load());
        ShutDownWithChanges(player);
        QCOMPARE(Texts(program.messages), QStringList());
        QCOMPARE(ReadFile(folder.filePath(kSettingsFile)), FormatSection(QStringLiteral("main"), gSettings));
        QCOMPARE(ReadMovieList(ReadFile(folder.filePath(kMovieFile))).size(), 2);
        QVERIFY(ReadFile(folder.filePath(kMovieFile)).contains("/films/new "));
    }
    QCOMPARE(folder.strayFiles({kSettingsFile, kMovieFile}), QStringList());
}

// No space left at shutdown: each save fails before it replaces anything, the user
// is told why, and no half-written temporary file is left taking the space.
void StorageFaultsTest::fullDiskAtShutdown_data()
{
    QTest::addColumn<qint64>("spaceLeft");
    QTest::addColumn<int>("length");
    // The length of each changed line and path. What a file writer keeps in memory
    // before it writes (16 KiB) decides whether the failure shows at the write or
    // only when the rest is flushed; the sizes named are those of the movie list.
    QTest::newRow("full, 3 KiB to write") << qint64(0) << 100;
    QTest::newRow("full, 8 KiB to write") << qint64(0) << 4000;
    QTest::newRow("full, 40 KiB to write") << qint64(0) << 20000;
    QTest::newRow("4 KiB left, 6 KiB to write") << qint64(4096) << 3000;
    QTest::newRow("8 KiB left, 40 KiB to write") << qint64(8192) << 20000;
}

void StorageFaultsTest::fullDiskAtShutdown()
{
    QFETCH(qint64, spaceLeft);
    QFETCH(int, length);
    ScratchFolder folder(1024 * 1024);
    QString why;
    if (!folder.isMounted()) {
        QSKIP(qPrintable(QStringLiteral("a full disk needs a small file system of its own: ") +
                         faults::WhyNoMounts()));
    }
    WriteFile(folder.filePath(kSettingsFile), kOldSettings);
    WriteFile(folder.filePath(kMovieFile), kOldMovies);
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    {
        ProgramIn program(folder);
        movies player;
        QVERIFY(player.load());
        QVERIFY2(folder.fill(spaceLeft, &why), qPrintable(why));
        ShutDownWithChanges(player, length);
        QCOMPARE(ReadFile(folder.filePath(kMovieFile)), kOldMovies);
        QCOMPARE(ReadFile(folder.filePath(kSettingsFile)), kOldSettings);
        QCOMPARE(folder.strayFiles({kSettingsFile, kMovieFile}), QStringList());
        const QStringList texts = Texts(program.messages);
        const QString shown = texts.join(u'\n');
        QVERIFY2(texts.size() == 2, qPrintable(shown));
        QVERIFY2(texts.at(0).contains(kMovieFile) && texts.at(0).contains(noSpace), qPrintable(shown));
        QVERIFY2(texts.at(1).contains(kSettingsFile) && texts.at(1).contains(noSpace), qPrintable(shown));
    }
    // With space again, the next shutdown saves.
    folder.unfill();
    {
        ProgramIn program(folder);
        movies player;
        QVERIFY(player.load());
        ShutDownWithChanges(player, length);
        QCOMPARE(Texts(program.messages), QStringList());
        QVERIFY(ReadFile(folder.filePath(kMovieFile)).contains("/films/new "));
        QCOMPARE(ReadFile(folder.filePath(kSettingsFile)), FormatSection(QStringLiteral("main"), gSettings));
    }
}

// No space left at an exit that changed nothing: neither file needs writing, so
// nothing fails and nothing is asked, and what the settings file holds besides the
// program's own section stays.
void StorageFaultsTest::fullDiskAtAnOrdinaryExit()
{
    ScratchFolder folder(1024 * 1024);
    QString why;
    if (!folder.isMounted()) {
        QSKIP(qPrintable(QStringLiteral("a full disk needs a small file system of its own: ") +
                         faults::WhyNoMounts()));
    }
    SettingsLines lines;
    lines.at(0) = "old first";
    const QByteArray settings = FormatSection(QStringLiteral("main"), lines) + ".other\r\nkept\r\n";
    WriteFile(folder.filePath(kSettingsFile), settings);
    WriteFile(folder.filePath(kMovieFile), kOldMovies);
    ProgramIn program(folder);
    {
        movies player;
        QVERIFY(player.load());
        QVERIFY2(folder.fill(0, &why), qPrintable(why));
        player.CUAToolButton(4)->click();
        QVERIFY(player.movieBook() != nullptr);
        player.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(Texts(program.messages), QStringList());
    QCOMPARE(ReadFile(folder.filePath(kSettingsFile)), settings);
    QCOMPARE(ReadFile(folder.filePath(kMovieFile)), kOldMovies);
    QCOMPARE(folder.strayFiles({kSettingsFile, kMovieFile}), QStringList());
}

// A picture of the moment on a full disk: nothing under its name, no temporary left,
// an earlier picture of the same moment untouched, and the reason said; once there is
// room again it takes the next name.
void StorageFaultsTest::fullDiskWhileSavingAPicture()
{
    ScratchFolder folder(1024 * 1024);
    QString why;
    if (!folder.isMounted()) {
        QSKIP(qPrintable(QStringLiteral("a full disk needs a small file system of its own: ") +
                         faults::WhyNoMounts()));
    }
    const QString pictures = folder.filePath(QStringLiteral("Flickbin"));
    QVERIFY(QDir().mkpath(pictures));
    WriteFile(pictures + QStringLiteral("/ep01 0-12-35.png"), "earlier");
    // Noise does not shrink in a PNG: some 200 KiB to write.
    QImage picture(240, 240, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000U);
        }
    }
    QVERIFY2(folder.fill(8192, &why), qPrintable(why));
    const Snapshots::Outcome full =
        Snapshots::Save(picture, QFile::encodeName(pictures), "/v/ep01.mkv", 755.0);
    QVERIFY(full.path.isEmpty());
    QVERIFY2(full.error.contains(QStringLiteral("space"), Qt::CaseInsensitive), qPrintable(full.error));
    const QDir dir(pictures);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("ep01 0-12-35.png")});
    QCOMPARE(ReadFile(pictures + QStringLiteral("/ep01 0-12-35.png")), QByteArray("earlier"));

    folder.unfill();
    const Snapshots::Outcome saved =
        Snapshots::Save(picture, QFile::encodeName(pictures), "/v/ep01.mkv", 755.0);
    QCOMPARE(saved.path, QFile::encodeName(pictures + QStringLiteral("/ep01 0-12-35 (2).png")));
    QCOMPARE(QImage(QFile::decodeName(saved.path)), picture);
}

// A process that saves both files over and over, killed at a random moment, 200
// times: after each kill both files hold one of the two versions whole.
void StorageFaultsTest::killedWhileSaving()
{
    ScratchFolder folder(16 * 1024 * 1024);
    QVERIFY(folder.isValid());

    QList<MovieEntry> entries[2];
    for (int version = 0; version < 2; ++version) {
        for (int i = 0; i < faults::kSaverEntries; ++i) {
            entries[version].append({faults::MovieTitle(i), faults::MoviePath(version, i)});
        }
    }
    const QByteArray movieVersions[2] = {WriteMovieList(entries[0]), WriteMovieList(entries[1])};
    const QByteArray settingsVersions[2] = {
        FormatSection(QStringLiteral("main"), faults::SettingsVersion(0)),
        FormatSection(QStringLiteral("main"), faults::SettingsVersion(1))};
    WriteFile(folder.filePath(kSettingsFile), settingsVersions[0]);
    WriteFile(folder.filePath(kMovieFile), movieVersions[0]);

    bool seeded = false;
    const quint32 given = qEnvironmentVariable("FLICKBIN_FAULT_SEED").toUInt(&seeded);
    const quint32 seed = seeded ? given : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed: %u (set FLICKBIN_FAULT_SEED to repeat)", seed);

    // The saver's own runtime folder, so that it needs none from the desktop.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Starts a saver and waits until it says it is about to save. A failure inside
    // these two is seen by the caller through QTest::currentTestFailed().
    const auto startSaver = [&](QProcess& saver, QByteArray* said) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        saver.setProcessEnvironment(environment);
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(FLICKBIN_FAULT_SAVER), {folder.path()});
        QVERIFY2(saver.waitForStarted(10000), qPrintable(saver.errorString()));
        QElapsedTimer waited;
        waited.start();
        while (!said->contains("ready\n") && waited.elapsed() < 20000 && saver.state() == QProcess::Running) {
            saver.waitForReadyRead(100);
            *said += saver.readAllStandardOutput();
        }
        QVERIFY2(said->contains("ready\n"), said->constData());
    };
    const auto killSaver = [](QProcess& saver, QByteArray* said) {
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(10000));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        *said += saver.readAllStandardOutput();
    };

    // The first rounds (load the book, save it, save the settings) take a few
    // milliseconds, many more under a sanitizer: timed once, so that the pauses before
    // the kills (up to twice the time of three rounds, at least 30 ms) land anywhere
    // in the first rounds in either build.
    qint64 threeRoundsMs = 0;
    {
        QProcess saver;
        QByteArray said;
        startSaver(saver, &said);
        if (QTest::currentTestFailed()) {
            return;
        }
        QElapsedTimer clock;
        clock.start();
        while (said.count("saved\n") < 3 && clock.elapsed() < 20000 && saver.state() == QProcess::Running) {
            saver.waitForReadyRead(1);
            said += saver.readAllStandardOutput();
        }
        threeRoundsMs = clock.elapsed();
        QVERIFY2(said.count("saved\n") >= 3, said.constData());
        killSaver(saver, &said);
        if (QTest::currentTestFailed()) {
            return;
        }
        for (const QString& name : folder.strayFiles({kSettingsFile, kMovieFile})) {
            QFile::remove(folder.filePath(name));
        }
    }
    const quint32 maxPauseUs = static_cast<quint32>(qMax<qint64>(30, threeRoundsMs * 2) * 1000);
    qInfo("three rounds took %lld ms: pauses up to %u ms", static_cast<long long>(threeRoundsMs),
          maxPauseUs / 1000);

    constexpr int kKills = 200;
    int killedAfterARound = 0;
    QSet<QByteArray> seen;
    int completedRounds = 0;
    int strayFiles = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess saver;
        QByteArray said;
        startSaver(saver, &said);
        if (QTest::currentTestFailed()) {
            return;
        }
        QThread::usleep(random.bounded(maxPauseUs));
        killSaver(saver, &said);
        if (QTest::currentTestFailed()) {
            return;
        }
        completedRounds += static_cast<int>(said.count("saved\n"));
        if (said.count("saved\n") > 0) {
            ++killedAfterARound;
        }

        const QByteArray settings = ReadFile(folder.filePath(kSettingsFile));
        const QByteArray movieList = ReadFile(folder.filePath(kMovieFile));
        QVERIFY2(settings == settingsVersions[0] || settings == settingsVersions[1],
                 qPrintable(QStringLiteral("kill %1: settings file of %2 bytes is neither version")
                                .arg(kill)
                                .arg(settings.size())));
        seen.insert(settings);
        seen.insert(movieList);
        QVERIFY2(movieList == movieVersions[0] || movieList == movieVersions[1],
                 qPrintable(QStringLiteral("kill %1: movie list of %2 bytes is neither version")
                                .arg(kill)
                                .arg(movieList.size())));
        // A kill between creating the temporary file and putting it in place leaves
        // that file behind; it is counted and cleared so the next round starts clean.
        const QStringList stray = folder.strayFiles({kSettingsFile, kMovieFile});
        strayFiles += static_cast<int>(stray.size());
        for (const QString& name : stray) {
            QFile::remove(folder.filePath(name));
        }
    }
    qInfo("%d kills, %d of them after at least one whole round; %d rounds saved in all; "
          "%d temporary files left behind",
          kKills, killedAfterARound, completedRounds, strayFiles);
    // The kills struck at many points of the saving: after whole rounds of it, and
    // with each file left in either version.
    QVERIFY(killedAfterARound > kKills / 4);
    QCOMPARE(seen.size(), 4);
}

void StorageFaultsTest::resumeFileCannotBeWrittenAtShutdown_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("read-only folder") << false;
    QTest::newRow("full disk") << true;
}

// The volume changed, so the resume file is saved at shutdown and fails: the user is
// told once, between the book's message and the settings' Retry, which is still asked;
// every file keeps its old content and nothing is left beside them.
void StorageFaultsTest::resumeFileCannotBeWrittenAtShutdown()
{
    QFETCH(bool, full);
    ScratchFolder folder(1024 * 1024);
    if (!folder.isMounted()) {
        QSKIP(qPrintable(QStringLiteral("needs a file system of its own: ") + faults::WhyNoMounts()));
    }
    const QByteArray oldResume = "flickbin resume 1\r\nvolume 1000\r\nmuted 0\r\n";
    WriteFile(folder.filePath(kSettingsFile), kOldSettings);
    WriteFile(folder.filePath(kMovieFile), kOldMovies);
    WriteFile(folder.filePath(kResumeFileName), oldResume);
    ProgramIn program(folder);
    movies player;
    QVERIFY(player.load());
    player.MCIWnd1()->setVolume(400);
    QString why;
    QVERIFY2(full ? folder.fill(0, &why) : folder.setReadOnly(true, &why), qPrintable(why));
    ShutDownWithChanges(player);
    const QStringList texts = Texts(program.messages);
    const QString shown = texts.join(u'\n');
    QVERIFY2(texts.size() == 3, qPrintable(shown));
    QVERIFY2(texts.at(1).startsWith(QLatin1String("warning: ")) && texts.at(1).contains(kResumeFileName),
             qPrintable(shown));
    QVERIFY2(texts.at(2).startsWith(QLatin1String("retry: ")) && texts.at(2).contains(kSettingsFile),
             qPrintable(shown));
    QCOMPARE(ReadFile(folder.filePath(kResumeFileName)), oldResume);
    QCOMPARE(ReadFile(folder.filePath(kSettingsFile)), kOldSettings);
    QCOMPARE(ReadFile(folder.filePath(kMovieFile)), kOldMovies);
    QCOMPARE(folder.strayFiles({kSettingsFile, kMovieFile, kResumeFileName}), QStringList());
    if (full) {
        folder.unfill();
    } else {
        QVERIFY(folder.setReadOnly(false, &why));
    }
}

FAULTS_TEST_MAIN(StorageFaultsTest)

#include "test_storage_faults.moc"
