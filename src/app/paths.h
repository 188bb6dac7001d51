#pragma once

#include <QString>

// The folder of the running executable, where the user guide lives, and the settings
// file and the movie list while it can be written (see userfolders.h). Tests point it
// at a temporary folder.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// Joins a folder and a name with one separator: none is added when the folder
// already ends with one, as the root "/" does.
QString JoinPath(const QString& folder, const QString& name);
