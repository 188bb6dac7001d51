// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/paths.h"

#include "base/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {
QString programFolderOverride;
}

QString ProgramFolder()
{
    if (!programFolderOverride.isEmpty()) {
        return programFolderOverride;
    }
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder)
{
    programFolderOverride = folder;
    ForgetFoldersInUse();
}

QString InstalledMarkerName()
{
    return QStringLiteral(FLICKBIN_INSTALLED_MARKER);
}

bool InstalledSystemWide()
{
    return QFileInfo(JoinPath(ProgramFolder(), InstalledMarkerName())).isFile();
}

QString GuideFolder()
{
    if (!InstalledSystemWide()) {
        return ProgramFolder();
    }
    // The install layout gives the data folder relative to the program folder.
    return QDir::cleanPath(JoinPath(ProgramFolder(), QStringLiteral(FLICKBIN_DATA_FROM_PROGRAM)));
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}

QByteArray JoinNativePath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.endsWith('/')) {
        return folder + name;
    }
    return folder + '/' + name;
}

QString DisplayName(const QByteArray& name)
{
    // Most names are plain ASCII, which reads the same in every one of these encodings.
    if (std::all_of(name.cbegin(), name.cend(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return QString::fromLatin1(name);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString shown = utf8.decode(name);
    if (utf8.hasError()) {
        shown = QString::fromLatin1(name);
    }
    return shown;
}

QByteArray CurrentFolder()
{
    // getcwd with a null buffer sizes it itself (glibc).
    const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
    return folder ? QByteArray(folder.get()) : QByteArray();
}
