#pragma once

#include <QByteArray>
#include <QString>

// Writes the content beside the file and puts it in the file's place in one step, so
// that a failure, a kill or a full disk midway leaves the old file whole. On failure
// returns false and says why in *error.
bool SaveFileWhole(const QString& path, const QByteArray& content, QString* error);
