// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the chooser's lists show of the file system, and how its answer is formed.
// Paths and names are the bytes the system gives, so a name that is not valid UTF-8
// is listed, returned and opened unchanged; QString is only for what is shown.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One line of the folder list: the open folder's ancestors from the root, the open
// folder itself, then its subfolders one level deeper.
struct FolderEntry
{
    enum class Kind { Ancestor, Open, Subfolder };

    QByteArray path; // full path of the folder
    QString name;    // what the line shows: the folder's own name, or "/" for the root
    int depth = 0;
    Kind kind = Kind::Ancestor;
};

// The folder list's lines for an open folder (an absolute, clean path) and the names
// of its subfolders.
QList<FolderEntry> FolderListEntries(const QByteArray& openPath, const QList<QByteArray>& subfolders);

// The chooser's answer: the folder, one separator unless the folder ends with one,
// and the file's name as the folder holds it.
QByteArray ChooserAnswer(const QByteArray& folder, const QByteArray& name);

// The drive, of the given drive roots, that holds the path: the deepest root that the
// path lies in. Empty when none does.
QString DriveOfPath(const QString& path, const QStringList& roots);

// The absolute path without empty, "." and ".." parts; empty when it is not absolute.
QByteArray CleanFolderPath(const QByteArray& path);

// True when the folder exists and its entries can be listed.
bool CanOpenFolder(const QByteArray& path);

// The nearest folder, the path itself or one above it, that can be opened; empty if
// not even the root can.
QByteArray NearestOpenableFolder(const QByteArray& path);

// Sorts names as the lists show them: by the shown name without regard to case, ties
// broken by case, then by the bytes.
void SortNames(QList<QByteArray>& names);

// The names of the folder's files (not folders), sorted; empty when it cannot be read.
QList<QByteArray> FolderFiles(const QByteArray& path);

// The names of the folder's subfolders, sorted; empty when it cannot be read.
QList<QByteArray> Subfolders(const QByteArray& path);
