// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Nothing the user enters is lost, on a private X server with the real program: an
// entry added in the movie book survives SIGTERM, SIGHUP, SIGINT and SIGKILL; what a
// killed save left beside the files is cleared at the next start; a file whose name
// is not valid UTF-8 is listed, chosen, stored and opened byte for byte; a
// hand-edited movie book opened and closed unchanged keeps every byte, and so does
// what a hand-edited settings file holds besides the program's own section; a
// minimised movie book comes back at the player's button.

#include "base/instancelock.h"
#include "base/savefile.h"
#include "base/version.h"
#include "controls/twips.h"
#include "support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing;

namespace {

const QString kPlayerTitle = QStringLiteral(" ");
const QString kBookTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION " Movie Book");
const QString kChooserTitle = QStringLiteral("Flickbin " FLICKBIN_VERSION);
const QByteArray kOldList = "Old\r\n/films/old.mkv\r\n\r\n";
const QByteArray kOldSettings = ".main\r\nkept\r\n";
constexpr int kWaitMs = 15000;

const QPoint kPlayerBookButton = CentreOf({600, 120, 360, 330});
const QPoint kBookViewButton = CentreOf({600, 0, 360, 330});
const QPoint kBookTitleBox(Twips(240) + 40, Twips(330) + Twips(1320) + 10);
const QPoint kBookFirstEntry(Twips(240) + 40, Twips(330) + Twips(120) + 8);

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
    }
}

// The files the process has open, as the system names them.
QList<QByteArray> OpenFiles(qint64 pid)
{
    QList<QByteArray> files;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        QByteArray target(4096, '\0');
        const ssize_t size = ::readlink(QFile::encodeName(QDir(folder).filePath(fd)).constData(),
                                        target.data(), target.size());
        if (size > 0) {
            files.append(target.left(size));
        }
    }
    return files;
}

} // namespace

class NothingLostTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void entrySurvivesTheEnd_data();
    void entrySurvivesTheEnd();
    void nameNotValidUtf8FromChooserToEngine();
    void handEditedBookIsNotCutShort();
    void handEditedSettingsKeepTheirOtherSections();
    void minimisedBookComesBack();

private:
    QString start(const QString& workingFolder);
    QString openBook(const QString& player) const;

    std::unique_ptr<XSession> x_;
    std::unique_ptr<InstalledCopy> copy_;
    std::unique_ptr<QProcess> flickbin_;
};

void NothingLostTest::initTestCase()
{
    x_ = std::make_unique<XSession>();
    if (!x_->isRunning()) {
        QSKIP("Xvfb is not installed");
    }
}

void NothingLostTest::init()
{
    copy_ = std::make_unique<InstalledCopy>();
    WriteAll(copy_->filePath(QStringLiteral("movies.txt")), kOldList);
    WriteAll(copy_->filePath(QStringLiteral("flickbin.fil")), kOldSettings);
}

void NothingLostTest::cleanup()
{
    if (flickbin_) {
        EndProcess(*flickbin_);
    }
    flickbin_.reset();
    // A killed copy leaves its lock behind; the next copy would take it over, but this
    // folder has none.
    QFile::remove(QDir(InstanceLockFolder()).filePath(InstanceLockName(copy_->folder())));
    copy_.reset();
}

QString NothingLostTest::start(const QString& workingFolder)
{
    flickbin_ = std::make_unique<QProcess>();
    flickbin_->setProcessEnvironment(x_->environment());
    flickbin_->setWorkingDirectory(workingFolder);
    flickbin_->setProcessChannelMode(QProcess::ForwardedChannels);
    flickbin_->start(copy_->executable(), {});
    if (!flickbin_->waitForStarted()) {
        return {};
    }
    const QString player = x_->waitForWindow(kPlayerTitle);
    // The player fits itself and moves to the middle of the screen within half a
    // second: clicks go to it once it stands still.
    QRect before;
    QElapsedTimer clock;
    clock.start();
    while (!player.isEmpty() && clock.elapsed() < kWaitMs) {
        QThread::msleep(700);
        const QRect now = x_->windowGeometry(player);
        if (now == before) {
            break;
        }
        before = now;
    }
    return player;
}

QString NothingLostTest::openBook(const QString& player) const
{
    x_->click(player, kPlayerBookButton);
    return x_->waitForWindow(kBookTitle);
}

void NothingLostTest::entrySurvivesTheEnd_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("chooserOpen");
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGKILL") << int(SIGKILL) << false;
    QTest::newRow("SIGTERM while the chooser is open") << int(SIGTERM) << true;
}

void NothingLostTest::entrySurvivesTheEnd()
{
    QFETCH(int, signal);
    QFETCH(bool, chooserOpen);

    // What an earlier save that was killed left behind, and the user's own files that
    // only look alike: copies made by hand are never taken for leftovers.
    const QStringList leftovers{TemporaryNameFor(QStringLiteral("movies.txt"), 0x0123abcd),
                                TemporaryNameFor(QStringLiteral("flickbin.fil"), 0xfedc9876)};
    const QStringList others{QStringLiteral("movies.txt.backup"), QStringLiteral("movies.txt.AbCdEf"),
                             QStringLiteral("flickbin.fil.OldOne"), QStringLiteral("notes.txt.AbCdEf")};
    for (const QString& name : leftovers + others) {
        WriteAll(copy_->filePath(name), "half a save");
    }

    const QString player = start(ClipPath(QString()));
    QVERIFY2(!player.isEmpty(), "no player window");
    for (const QString& name : leftovers) {
        QVERIFY2(!QFileInfo::exists(copy_->filePath(name)), qPrintable(name));
    }
    for (const QString& name : others) {
        QCOMPARE(ReadAll(copy_->filePath(name)), QByteArray("half a save"));
    }

    const QString book = openBook(player);
    QVERIFY2(!book.isEmpty(), "the movie book did not open");
    x_->click(book, kBookTitleBox);
    x_->type(QStringLiteral("New title"));
    x_->key(QStringLiteral("Return"));
    const QString clip = ClipPath(QStringLiteral("clip-176x144.mkv"));
    QByteArray expected = kOldList;
    if (chooserOpen) {
        QVERIFY2(!x_->waitForWindow(kChooserTitle).isEmpty(), "no chooser");
    } else {
        QVERIFY2(PickInChooser(*x_, QStringLiteral("clip-176*")), "could not pick the clip");
        expected += "New title\r\n" + QFile::encodeName(clip) + "\r\n\r\n";
        // On disk as soon as it is added, before anything ends the program.
        QTRY_COMPARE_WITH_TIMEOUT(ReadAll(copy_->filePath(QStringLiteral("movies.txt"))), expected, kWaitMs);
    }

    ::kill(static_cast<pid_t>(flickbin_->processId()), signal);
    QVERIFY(flickbin_->waitForFinished(kWaitMs));
    const QByteArray settings = ReadAll(copy_->filePath(QStringLiteral("flickbin.fil")));
    if (signal == SIGKILL) {
        QCOMPARE(flickbin_->exitStatus(), QProcess::CrashExit);
        QCOMPARE(settings, kOldSettings);
    } else {
        // The exit button's shutdown: the book saved, then the settings, then the end.
        QCOMPARE(flickbin_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(flickbin_->exitCode(), 0);
        QVERIFY(settings.startsWith(kOldSettings));
        QCOMPARE(settings.count("\r\n"), 32);
    }
    QCOMPARE(ReadAll(copy_->filePath(QStringLiteral("movies.txt"))), expected);
}

void NothingLostTest::handEditedBookIsNotCutShort()
{
    // One blank line too many between two entries ends the list there; a note on a
    // third line; LF line ends. Nothing of it may be lost, and nothing is rewritten.
    const QByteArray edited = "Alpha\n/films/alpha.mkv\nseen 2019\n\nBeta\n/films/beta.mkv\n\n"
                              "Gamma\n/films/gamma.mkv\n\n";
    const QString list = copy_->filePath(QStringLiteral("movies.txt"));
    WriteAll(list, edited);
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(list).constData(), &before), 0);

    const QString player = start(ClipPath(QString()));
    QVERIFY2(!player.isEmpty(), "no player window");
    x_->click(player, kPlayerBookButton);
    // The book tells once that the rest is kept but not shown; OK lets it open.
    QVERIFY2(!x_->waitForWindow(kChooserTitle).isEmpty(), "no notice of the part not shown");
    x_->key(QStringLiteral("Return"));
    QVERIFY2(!x_->waitForWindow(kBookTitle).isEmpty(), "the movie book did not open");

    // The exit button's shutdown closes the book, then saves the settings.
    ::kill(static_cast<pid_t>(flickbin_->processId()), SIGTERM);
    QVERIFY(flickbin_->waitForFinished(kWaitMs));
    QCOMPARE(flickbin_->exitCode(), 0);
    QCOMPARE(ReadAll(list), edited);
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(list).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void NothingLostTest::handEditedSettingsKeepTheirOtherSections()
{
    // Another section after a short main section, LF line ends in it.
    const QString settings = copy_->filePath(QStringLiteral("flickbin.fil"));
    WriteAll(settings, ".main\r\nfirst\r\nsecond\r\n.other\nkeepme\n");
    QByteArray expected = ".main\r\nfirst\r\nsecond\r\n";
    for (int i = 2; i < 31; ++i) {
        expected += "\r\n";
    }
    expected += ".other\nkeepme\n";

    // The first exit writes the main section whole, the other section after it.
    QVERIFY2(!start(ClipPath(QString())).isEmpty(), "no player window");
    ::kill(static_cast<pid_t>(flickbin_->processId()), SIGTERM);
    QVERIFY(flickbin_->waitForFinished(kWaitMs));
    QCOMPARE(flickbin_->exitCode(), 0);
    QCOMPARE(ReadAll(settings), expected);
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(settings).constData(), &before), 0);

    // The next start and exit find nothing to change, and write nothing.
    QVERIFY2(!start(ClipPath(QString())).isEmpty(), "no player window");
    ::kill(static_cast<pid_t>(flickbin_->processId()), SIGTERM);
    QVERIFY(flickbin_->waitForFinished(kWaitMs));
    QCOMPARE(flickbin_->exitCode(), 0);
    QCOMPARE(ReadAll(settings), expected);
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(settings).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void NothingLostTest::nameNotValidUtf8FromChooserToEngine()
{
    // A Latin-1 name, as old archives and FAT media hold them.
    QTemporaryDir videos;
    QVERIFY(videos.isValid());
    const QByteArray path = QFile::encodeName(videos.path()) + "/caf\xe9.mkv";
    const QByteArray clip = ReadAll(ClipPath(QStringLiteral("clip-176x144.mkv")));
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, clip.constData(), static_cast<size_t>(clip.size())), ssize_t(clip.size()));
    ::close(fd);
    // The temporary folder's own clean-up reads names decoded and would miss this one.
    const std::unique_ptr<const char, void (*)(const char*)> removed(
        path.constData(), [](const char* file) { ::unlink(file); });

    const QString player = start(videos.path());
    QVERIFY2(!player.isEmpty(), "no player window");
    const QString book = openBook(player);
    QVERIFY2(!book.isEmpty(), "the movie book did not open");
    x_->click(book, kBookTitleBox);
    x_->type(QStringLiteral("Cafe"));
    x_->key(QStringLiteral("Return"));
    // Listed, and matched by its readable form.
    QVERIFY2(PickInChooser(*x_, QStringLiteral("caf?.mkv")), "could not pick the file");
    const QByteArray expected = kOldList + "Cafe\r\n" + path + "\r\n\r\n";
    QTRY_COMPARE_WITH_TIMEOUT(ReadAll(copy_->filePath(QStringLiteral("movies.txt"))), expected, kWaitMs);

    // Played from the book: the engine opens exactly those bytes.
    x_->click(book, kBookFirstEntry);
    x_->key(QStringLiteral("Down"));
    x_->click(book, kBookViewButton);
    QTRY_VERIFY_WITH_TIMEOUT(OpenFiles(flickbin_->processId()).contains(path), kWaitMs);
    // No message box says the file is missing.
    QVERIFY(
        x_->run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral("^Flickbin( 1\\.40)?$")})
            .trimmed()
            .isEmpty());

    ::kill(static_cast<pid_t>(flickbin_->processId()), SIGTERM);
    QVERIFY(flickbin_->waitForFinished(kWaitMs));
    QCOMPARE(flickbin_->exitCode(), 0);
    QCOMPARE(ReadAll(copy_->filePath(QStringLiteral("movies.txt"))), expected);
}

void NothingLostTest::minimisedBookComesBack()
{
    const QString player = start(ClipPath(QString()));
    QVERIFY2(!player.isEmpty(), "no player window");
    const QString book = openBook(player);
    QVERIFY2(!book.isEmpty(), "the movie book did not open");

    x_->run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QStringLiteral("--sync"), book});
    QTRY_VERIFY_WITH_TIMEOUT(x_->isIconic(book), 3000);
    x_->click(player, kPlayerBookButton);
    QTRY_VERIFY_WITH_TIMEOUT(!x_->isIconic(book), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(
        x_->run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).trimmed(),
        QString::number(book.toULongLong()), 3000);
}

QTEST_GUILESS_MAIN(NothingLostTest)
#include "test_e2e_nothing_lost.moc"
