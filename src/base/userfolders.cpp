// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/userfolders.h"

#include "base/globals.h"
#include "base/ownfile.h"
#include "base/paths.h"
#include "base/savefile.h"
#include "base/seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <tuple>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMovieListName = QStringLiteral("movies.txt");

struct FoldersInUse
{
    QString settings;
    QString movieList;
    bool user = false;
    // Why a user's folder is empty: there is no home to put it in.
    QString problem;
};

std::optional<FoldersInUse>& Chosen()
{
    static std::optional<FoldersInUse> chosen;
    return chosen;
}

// The program's own folder under a base folder, as QStandardPaths names it.
QString UnderBase(const QString& base)
{
    QString folder = base;
    if (const QString organisation = QCoreApplication::organizationName(); !organisation.isEmpty()) {
        folder = JoinPath(folder, organisation);
    }
    return JoinPath(folder, QCoreApplication::applicationName());
}

// The user's folders from the environment. Qt would take a relative XDG_*_HOME from
// the current folder and a missing HOME as "/", so the rules are applied here: a base
// folder must be an absolute path, else it is ignored.
FoldersInUse UserFolders()
{
    const auto absolute = [](const char* name) {
        const QString value = qEnvironmentVariable(name);
        return QDir::isAbsolutePath(value) ? value : QString();
    };
    QString home = absolute("HOME");
    QString homeProblem;
    if (home.isEmpty()) {
        if (!qEnvironmentVariableIsSet("HOME")) {
            homeProblem = QStringLiteral("HOME is not set");
        } else if (qEnvironmentVariableIsEmpty("HOME")) {
            homeProblem = QStringLiteral("HOME is empty");
        } else {
            homeProblem =
                QStringLiteral("HOME (%1) is not an absolute path").arg(qEnvironmentVariable("HOME"));
        }
    }
    FoldersInUse folders;
    folders.user = true;
    QString configBase = absolute("XDG_CONFIG_HOME");
    if (configBase.isEmpty() && !home.isEmpty()) {
        configBase = JoinPath(home, QStringLiteral(".config"));
    }
    QString dataBase = absolute("XDG_DATA_HOME");
    if (dataBase.isEmpty() && !home.isEmpty()) {
        dataBase = JoinPath(home, QStringLiteral(".local/share"));
    }
    if (!configBase.isEmpty()) {
        folders.settings = UnderBase(configBase);
    }
    if (!dataBase.isEmpty()) {
        folders.movieList = UnderBase(dataBase);
    }
    if (configBase.isEmpty() || dataBase.isEmpty()) {
        const QString what = configBase.isEmpty() && dataBase.isEmpty()
                                 ? QStringLiteral("its settings and movie book")
                             : configBase.isEmpty() ? QStringLiteral("its settings")
                                                    : QStringLiteral("its movie book");
        folders.problem =
            QStringLiteral("%1, so Flickbin has no folder of your own to keep %2 in.").arg(homeProblem, what);
    }
    return folders;
}

const FoldersInUse& Choose()
{
    std::optional<FoldersInUse>& chosen = Chosen();
    if (!chosen) {
        const QString program = ProgramFolder();
        // Asked of the system, not of the permission bits: a read-only mount refuses
        // writes whatever the bits say. Only a refusal sends a portable copy's files
        // elsewhere; a folder that cannot be found is reported when its files are opened.
        if (!InstalledSystemWide() && (::access(QFile::encodeName(program).constData(), W_OK) == 0 ||
                                       (errno != EROFS && errno != EACCES && errno != EPERM))) {
            chosen = FoldersInUse{program, program, false, QString()};
        } else {
            chosen = UserFolders();
        }
    }
    return *chosen;
}

// Creates each missing level of the folder with mode 0700, as the XDG rules ask of
// the folders a program makes; the levels that exist keep their modes. False, with
// the system's reason, when it cannot be made or written.
bool MakePrivateFolder(const QString& folder, QString* reason)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    QList<QByteArray> missing;
    QByteArray level = path;
    struct stat status = {};
    while (::stat(level.constData(), &status) != 0) {
        if (errno != ENOENT) {
            *reason = qt_error_string(errno);
            return false;
        }
        missing.prepend(level);
        level.truncate(std::max<qsizetype>(level.lastIndexOf('/'), 1));
    }
    for (const QByteArray& make : std::as_const(missing)) {
        if (::mkdir(make.constData(), 0700) != 0 && errno != EEXIST) {
            *reason = qt_error_string(errno);
            return false;
        }
    }
    if (::stat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        *reason = QStringLiteral("it is not a folder");
        return false;
    }
    if (::access(path.constData(), W_OK) != 0) {
        *reason = qt_error_string(errno);
        return false;
    }
    return true;
}

// A portable folder that cannot be written but holds the files of earlier runs: they
// are copied, byte for byte, to the user's folders that have none yet, and from then
// on those are used. A copy that fails is told and tried again at the next start.
void CopyFilesOfReadOnlyFolder(const FoldersInUse& folders)
{
    const QString program = ProgramFolder();
    QStringList copied;
    QStringList failed;
    for (const auto& [name, folder] : {std::pair{gFileStem + QStringLiteral(".fil"), folders.settings},
                                       std::pair{kMovieListName, folders.movieList}}) {
        const QString from = JoinPath(program, name);
        const QString to = JoinPath(folder, name);
        if (CheckOwnFile(from).kind == OwnFileCheck::Kind::Missing ||
            CheckOwnFile(to).kind != OwnFileCheck::Kind::Missing) {
            continue;
        }
        QByteArray content;
        bool whole = false;
        QString error;
        if (ReadOwnFile(from, -1, &content, &whole, &error) != OwnFileRead::Read ||
            !SaveFileWhole(to, content, &error)) {
            failed.append(QStringLiteral("%1 could not be copied to %2: %3.")
                              .arg(name, QDir::toNativeSeparators(folder), error));
            continue;
        }
        copied.append(QStringLiteral("%1 to %2").arg(name, QDir::toNativeSeparators(folder)));
    }
    if (!copied.isEmpty()) {
        Messages().notice(nullptr, gMessageCaption,
                          QStringLiteral("Flickbin cannot write its folder %1, so from now on it keeps "
                                         "your files in your own folders. It has copied %2. The files "
                                         "in %1 are left as they are.")
                              .arg(QDir::toNativeSeparators(program), copied.join(QStringLiteral(" and "))));
    }
    if (!failed.isEmpty()) {
        Messages().warning(nullptr, gMessageCaption, failed.join(QLatin1Char('\n')));
    }
}

} // namespace

QString SettingsFolder()
{
    return Choose().settings;
}

QString MovieListFolder()
{
    return Choose().movieList;
}

bool UsesUserFolders()
{
    return Choose().user;
}

bool MakeFoldersInUse(QString* error)
{
    const FoldersInUse& folders = Choose();
    if (!folders.user) {
        return true;
    }
    if (!folders.problem.isEmpty()) {
        *error = folders.problem;
        return false;
    }
    for (const auto& [folder, what, name] :
         {std::tuple{folders.settings, QStringLiteral("settings file"), gFileStem + QStringLiteral(".fil")},
          std::tuple{folders.movieList, QStringLiteral("movie book"), kMovieListName}}) {
        if (QString reason; !MakePrivateFolder(folder, &reason)) {
            *error = QStringLiteral("its %1 %2 has no folder: %3 cannot be made or written (%4).")
                         .arg(what, QDir::toNativeSeparators(JoinPath(folder, name)),
                              QDir::toNativeSeparators(folder), reason);
            return false;
        }
    }
    if (!InstalledSystemWide()) {
        CopyFilesOfReadOnlyFolder(folders);
    }
    return true;
}

void ForgetFoldersInUse()
{
    Chosen().reset();
}
