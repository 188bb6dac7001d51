#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes the content beside the file and puts it in the file's place in one step, so
// that a failure, a kill or a full disk midway leaves the old file whole. On failure
// returns false and says why in *error.
bool SaveFileWhole(const QString& path, const QByteArray& content, QString* error);

// True when the name is one that a save of the saved file's name leaves beside it if
// the process is killed midway: that name, a dot and six letters of the random part
// (where the file system cannot make a file without a name first). Six letters all
// of one case are taken for a name the user gave ("movies.txt.backup") and kept.
bool IsLeftoverOfSave(const QString& name, const QString& savedName);

// Removes from the folder the files that killed saves of these names left behind;
// nothing else is touched. Returns the names removed.
QStringList RemoveLeftoversOfSaves(const QString& folder, const QStringList& savedNames);
