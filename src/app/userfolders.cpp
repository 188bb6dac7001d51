#include "app/userfolders.h"

#include "app/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <optional>

#include <unistd.h>

namespace {

struct FoldersInUse
{
    QString settings;
    QString movieList;
    bool user = false;
};

std::optional<FoldersInUse>& Chosen()
{
    static std::optional<FoldersInUse> chosen;
    return chosen;
}

const FoldersInUse& Choose()
{
    std::optional<FoldersInUse>& chosen = Chosen();
    if (!chosen) {
        const QString program = ProgramFolder();
        // Asked of the system, not of the permission bits: a read-only mount refuses
        // writes whatever the bits say. Only a refusal sends the files elsewhere; a
        // folder that cannot be found is reported when its files are opened.
        if (::access(QFile::encodeName(program).constData(), W_OK) == 0 ||
            (errno != EROFS && errno != EACCES && errno != EPERM)) {
            chosen = FoldersInUse{program, program, false};
        } else {
            chosen = FoldersInUse{QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), true};
        }
    }
    return *chosen;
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
    for (const QString& folder : {folders.settings, folders.movieList}) {
        if (folder.isEmpty()) {
            *error = QStringLiteral("There is no folder of your own to keep it in (is HOME set?).");
            return false;
        }
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder));
            return false;
        }
    }
    return true;
}

void ForgetFoldersInUse()
{
    Chosen().reset();
}
