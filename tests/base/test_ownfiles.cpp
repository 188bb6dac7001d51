// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings file is the user's own file: what stands at its name decides whether it
// is read and written at all. A device, a pipe, a folder or a link that is not the
// user's is neither read nor written; the user's own link to their own file is read and
// saved through, and stays a link.

#include "base/globals.h"
#include "base/ownfile.h"
#include "base/savefile.h"
#include "base/settings.h"
#include "base/startup.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace testing;

namespace {

// Another user's id, for links and files that must not count as the user's own.
constexpr uid_t kOtherUser = 65534;

const QByteArray kVictimContent = "export PATH=/usr/bin\n";

QByteArray Bytes(const QString& path)
{
    return QFile::encodeName(path);
}

bool IsCharacterDevice(const QString& path)
{
    struct stat status = {};
    return ::stat(Bytes(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// What a test plants at the settings file's name, and what must stay true of it.
enum class Planted {
    LinkToNullDevice, // "keep no settings": the device stays a device
    LinkToZeroDevice, // endless: start-up must not read it
    Fifo,             // nobody writes: start-up must not wait
    Folder,
    OthersLinkToOwnFile, // another user's link, planted in a shared folder
    OwnLinkToOthersFile, // the user's link to another user's file
};

} // namespace

class OwnFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedSettingsFileIsNeitherReadNorWritten_data();
    void refusedSettingsFileIsNeitherReadNorWritten();
    void ownLinkIsReadAndSavedThrough();
    void linkSwappedInWhileRunningIsNotWrittenThrough();
    void readStopsAtTheLimit();
    void noFolderIsNotTheCurrentFolder();
};

void OwnFilesTest::refusedSettingsFileIsNeitherReadNorWritten_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("link to a null device") << Planted::LinkToNullDevice << QStringLiteral("a device");
    QTest::newRow("link to /dev/zero") << Planted::LinkToZeroDevice << QStringLiteral("a device");
    QTest::newRow("fifo") << Planted::Fifo << QStringLiteral("a pipe (FIFO)");
    QTest::newRow("folder") << Planted::Folder << QStringLiteral("a folder");
    QTest::newRow("another user's link")
        << Planted::OthersLinkToOwnFile << QStringLiteral("a link that another user made");
    QTest::newRow("link to another user's file")
        << Planted::OwnLinkToOthersFile << QStringLiteral("a link to a file of another user");
}

void OwnFilesTest::refusedSettingsFileIsNeitherReadNorWritten()
{
    QFETCH(Planted, planted);
    QFETCH(QString, reason);
    TempProgramFolder folder;
    const QString settings = folder.filePath(QStringLiteral("flickbin.fil"));
    // Where a link leads: a file the save must leave alone, the user's or another's.
    const QString aside = folder.filePath(QStringLiteral("profile"));
    const bool asRoot = ::geteuid() == 0;

    switch (planted) {
    case Planted::LinkToNullDevice: {
        // A node of our own, so that a fault replaces this one and not the system's.
        const QString node = folder.filePath(QStringLiteral("null"));
        if (::mknod(Bytes(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            QSKIP("no right to make a device node here");
        }
        QVERIFY(QFile::link(node, settings));
        break;
    }
    case Planted::LinkToZeroDevice: QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settings)); break;
    case Planted::Fifo: QCOMPARE(::mkfifo(Bytes(settings).constData(), 0600), 0); break;
    case Planted::Folder: QVERIFY(QDir().mkdir(settings)); break;
    case Planted::OthersLinkToOwnFile:
        if (!asRoot) {
            QSKIP("giving a link to another user needs root");
        }
        WriteBytes(aside, kVictimContent);
        QVERIFY(QFile::link(aside, settings));
        QCOMPARE(::lchown(Bytes(settings).constData(), kOtherUser, kOtherUser), 0);
        break;
    case Planted::OwnLinkToOthersFile:
        if (!asRoot) {
            QSKIP("giving a file to another user needs root");
        }
        WriteBytes(aside, kVictimContent);
        QCOMPARE(::chown(Bytes(aside).constData(), kOtherUser, kOtherUser), 0);
        QVERIFY(QFile::link(aside, settings));
        break;
    }
    struct stat before = {};
    QCOMPARE(::lstat(Bytes(settings).constData(), &before), 0);

    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    QVERIFY(StartUp());
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("warning"));
    QVERIFY2(boxes.shown.at(0).text.contains(settings), qPrintable(boxes.shown.at(0).text));
    QVERIFY2(boxes.shown.at(0).text.contains(reason), qPrintable(boxes.shown.at(0).text));
    // The program runs on settings in memory.
    QCOMPARE(gSettings.size(), kSettingsLineCount);

    gSettings[0] = QByteArrayLiteral("changed while running");
    SaveSettings();
    QCOMPARE(boxes.shown.size(), 1);
    struct stat after = {};
    QCOMPARE(::lstat(Bytes(settings).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    if (planted == Planted::LinkToNullDevice) {
        QVERIFY(IsCharacterDevice(folder.filePath(QStringLiteral("null"))));
    }
    if (QFileInfo::exists(aside)) {
        QCOMPARE(ReadBytes(aside), kVictimContent);
    }
    // No temporary file of a save was left either.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::Hidden | QDir::Files | QDir::System)
                 .filter(QStringLiteral("flickbin-save")),
             QStringList());
}

void OwnFilesTest::ownLinkIsReadAndSavedThrough()
{
    // A dotfile manager keeps the real file elsewhere and links it in.
    TempProgramFolder folder;
    QVERIFY(QDir().mkdir(folder.filePath(QStringLiteral("dotfiles"))));
    const QString real = folder.filePath(QStringLiteral("dotfiles/flickbin.fil"));
    const QString settings = folder.filePath(QStringLiteral("flickbin.fil"));
    QByteArray content(".main\r\n");
    for (int i = 0; i < kSettingsLineCount; ++i) {
        content += "line " + QByteArray::number(i) + "\r\n";
    }
    WriteBytes(real, content);
    QVERIFY(QFile::link(QStringLiteral("dotfiles/flickbin.fil"), settings));

    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    QVERIFY(StartUp());
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(gSettings.at(3), QByteArrayLiteral("line 3"));
    gSettings[3] = QByteArrayLiteral("saved through the link");
    SaveSettings();
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(QFileInfo(settings).isSymLink());
    QCOMPARE(QFileInfo(settings).symLinkTarget(), real);
    QVERIFY(ReadBytes(real).contains("\r\nsaved through the link\r\n"));
    QCOMPARE(QDir(folder.filePath(QStringLiteral("dotfiles"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("flickbin.fil")});
}

void OwnFilesTest::linkSwappedInWhileRunningIsNotWrittenThrough()
{
    // In a program folder that others can write, another user replaces the settings
    // file with a link to one of the user's files while the program runs.
    if (::geteuid() != 0) {
        QSKIP("giving a link to another user needs root");
    }
    TempProgramFolder folder;
    RecordingMessageBoxes boxes;
    ScriptedInstanceGuard alone(true);
    QVERIFY(StartUp());
    const QString settings = folder.filePath(QStringLiteral("flickbin.fil"));
    const QString victim = folder.filePath(QStringLiteral(".profile"));
    WriteBytes(victim, kVictimContent);
    QVERIFY(QFile::remove(settings));
    QVERIFY(QFile::link(victim, settings));
    QCOMPARE(::lchown(Bytes(settings).constData(), kOtherUser, kOtherUser), 0);

    // Settings as they were read are not saved again, so nothing is tried at all.
    SaveSettings();
    QCOMPARE(ReadBytes(victim), kVictimContent);
    QVERIFY(boxes.shown.isEmpty());
    // Changed settings are saved, and the link is refused.
    gSettings[0] = QByteArrayLiteral("changed");
    SaveSettings();
    QCOMPARE(ReadBytes(victim), kVictimContent);
    QVERIFY(QFileInfo(settings).isSymLink());
    // The failed save was told, with a chance to try again.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.at(0).kind, QStringLiteral("retry"));
    QVERIFY(boxes.shown.at(0).text.contains(QStringLiteral("a link that another user made")));
}

void OwnFilesTest::readStopsAtTheLimit()
{
    TempProgramFolder folder;
    const QString path = folder.filePath(QStringLiteral("big"));
    WriteBytes(path, QByteArray(3000, 'x'));
    QByteArray data;
    bool whole = true;
    QString error;
    QCOMPARE(ReadOwnFile(path, 1000, &data, &whole, &error), OwnFileRead::Read);
    QCOMPARE(data.size(), 1000);
    QVERIFY(!whole);
    QCOMPARE(ReadOwnFile(path, 3000, &data, &whole, &error), OwnFileRead::Read);
    QCOMPARE(data.size(), 3000);
    QVERIFY(whole);
    QCOMPARE(ReadOwnFile(folder.filePath(QStringLiteral("none")), 1000, &data, &whole, &error),
             OwnFileRead::Missing);
}

void OwnFilesTest::noFolderIsNotTheCurrentFolder()
{
    // Without a home there is no folder for the files; the start folder is not it.
    TempProgramFolder folder;
    const QString leftover = TemporaryNameFor(QStringLiteral("movies.txt"), 0x1a2b3c4d);
    WriteBytes(folder.filePath(leftover), "half a save");
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const QStringList removed = RemoveLeftoversOfSaves(QString(), {QStringLiteral("movies.txt")});
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(removed, QStringList());
    QVERIFY(folder.exists(leftover));
}

QTEST_GUILESS_MAIN(OwnFilesTest)
#include "test_ownfiles.moc"
