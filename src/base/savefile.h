// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Writes the content into a temporary file of the program's own beside the file,
// flushes it to disk and renames it over the file, then syncs the folder: a failure,
// a kill or a full disk midway leaves the old file whole. Only a name that
// CheckOwnFile accepts (or a missing one) is written: the user's own link is kept and
// the file it leads to is replaced in its own folder; anything else is refused. A
// replaced file keeps its permissions. On failure returns false and says why in *error.
//
// Unsynced skips the flushes, and a crash soon after may then leave the file empty or
// missing, never half-written: only for content that is simply made again when lost.
enum class SaveSync { ToDisk, Unsynced };
bool SaveFileWhole(const QString& path, const QByteArray& content, QString* error,
                   SaveSync sync = SaveSync::ToDisk);

// The name of a temporary file that a save of `savedName` makes: hidden, naming the
// program, with a random part of eight hexadecimal digits.
QString TemporaryNameFor(const QString& savedName, quint32 random);

// True when the name is exactly of the form TemporaryNameFor gives for the saved
// file's name. Nothing else is ever taken for a leftover: the user's own copies
// ("movies.txt.Backup") are never touched.
bool IsLeftoverOfSave(const QString& name, const QString& savedName);

// Removes from the folder the plain files that killed saves of these names left
// behind; nothing else is touched. Returns the names removed.
QStringList RemoveLeftoversOfSaves(const QString& folder, const QStringList& savedNames);

// Writes the content into the folder, made with its parents as needed, as a file of a
// new name: nameFor(1), else nameFor(2), and so on. The content goes into a temporary of
// the program's own and is flushed to disk first, then takes the first free name in one
// step, so an existing file (or a link) is never replaced, whoever made it meanwhile,
// and a crash leaves no part of a file under that name. Returns the path written, or
// empty with the reason in *error. Paths are bytes, as the names are.
QByteArray SaveAsNewFile(const QByteArray& folder, const std::function<QByteArray(int number)>& nameFor,
                         const QByteArray& content, QString* error);
