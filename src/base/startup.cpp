// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/startup.h"

#include "base/globals.h"
#include "base/ownfile.h"
#include "base/paths.h"
#include "base/resumepoints.h"
#include "base/savefile.h"
#include "base/seams.h"
#include "base/settings.h"
#include "base/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include <unistd.h>

namespace {

void TellSettingsFailure(const QString& path, const QString& reason)
{
    Messages().warning(nullptr, gMessageCaption,
                       QStringLiteral("Flickbin cannot start: its settings file %1 can be neither "
                                      "opened nor created.\n%2")
                           .arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

bool StartUp()
{
    if (!gStartupDone) {
        if (!Instances().claim()) {
            if (const QString failure = Instances().failure(); !failure.isEmpty()) {
                // Running without a lock would let a second copy undo this one's saves.
                Messages().warning(nullptr, gProgramName, failure);
            } else {
                Messages().notice(nullptr, gProgramName,
                                  QStringLiteral("You may only run one copy of ") + gAppTitle);
            }
            return false;
        }
        // This is the only copy on the folder now, so no save of another is under way:
        // whatever a killed save left beside the files goes.
        const QString settingsFile = gFileStem + QStringLiteral(".fil");
        const QString movieList = QStringLiteral("movies.txt");
        // Usually one folder holds both: it is listed once.
        if (SettingsFolder() == MovieListFolder()) {
            RemoveLeftoversOfSaves(SettingsFolder(), {settingsFile, kResumeFileName, movieList});
        } else {
            RemoveLeftoversOfSaves(SettingsFolder(), {settingsFile, kResumeFileName});
            RemoveLeftoversOfSaves(MovieListFolder(), {movieList});
        }
        if (!OpenSettings()) {
            return false;
        }
        gStartupDone = true;
    }
    gMessageCaption = gAppTitle;
    return true;
}

bool OpenSettings()
{
    const QString path = SettingsPath();
    const QString setup = JoinPath(ProgramFolder(), QStringLiteral("setup.exe"));
    // A program folder that cannot be written keeps the files in the user's own
    // folders, made here on the first start.
    if (QString folderError; !MakeFoldersInUse(&folderError)) {
        // The reason names the folder, or says why there is none (HOME is not set).
        Messages().warning(nullptr, gMessageCaption, QStringLiteral("Flickbin cannot start: ") + folderError);
        return false;
    }
    // The file is created at most once: a file that still cannot be read after that
    // ends start-up instead of looping.
    for (bool created = false;; created = true) {
        OwnFileRead outcome = OwnFileRead::Failed;
        QString openError;
        if (const int fd = OpenOwnFileForReading(path, &outcome, &openError); fd >= 0) {
            auto file = std::make_unique<QFile>();
            if (file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                delete gSettingsFileNum;
                gSettingsFileNum = file.release();
                ReadSection(QStringLiteral("main"), gSettings);
                return true;
            }
            ::close(fd);
            openError = file->errorString();
        }
        if (FileExists(setup)) {
            Messages().notice(nullptr, gMessageCaption,
                              QStringLiteral("The setup program must be executed first, and you may "
                                             "not setup into the same directory!"));
            QString ignored;
            Programs().start(setup, {}, &ignored);
            return false;
        }
        if (outcome == OwnFileRead::Refused) {
            // A device, a pipe or a link that is not the user's: neither read nor
            // written. The program runs on settings held in memory.
            gSettingsFileRefused = true;
            Messages().warning(nullptr, gMessageCaption,
                               QStringLiteral("The settings file %1 is not used: %2.\n"
                                              "Flickbin starts with its settings in memory and will "
                                              "not write that file.")
                                   .arg(QDir::toNativeSeparators(path), openError));
            return true;
        }
        if (created) {
            TellSettingsFailure(path, openError);
            return false;
        }
        // A missing file is made of the defaults alone. It need not wait for the disk
        // (two flushes, some 2 ms of a first start): lost in a crash, it is made again.
        QString writeError;
        if (!WriteSection(QStringLiteral("main"), gSettings, &writeError, SaveSync::Unsynced)) {
            TellSettingsFailure(path, writeError);
            return false;
        }
    }
}

bool FileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}
