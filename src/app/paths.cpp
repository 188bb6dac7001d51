/*
 * Names the program folder and joins paths; a folder set from outside wins over the executable's
 * own.
 */
#include "app/paths.h"

#include "app/userfolders.h"

#include <QCoreApplication>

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
    // The settings and movie list folders were chosen from the old value.
    ForgetFoldersInUse();
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.endsWith(QLatin1Char('/'))) {
        return folder + name;
    }
    return folder + QLatin1Char('/') + name;
}
