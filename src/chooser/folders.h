#pragma once

// What the chooser's lists show of the file system, and how its answer is formed.

#include <QList>
#include <QString>
#include <QStringList>

// One line of the folder list: the open folder's ancestors from the root, the open
// folder itself, then its subfolders one level deeper.
struct FolderEntry
{
    enum class Kind { Ancestor, Open, Subfolder };

    QString path; // full path of the folder
    QString name; // what the line shows: the folder's own name, or "/" for the root
    int depth = 0;
    Kind kind = Kind::Ancestor;
};

// The folder list's lines for an open folder (an absolute, clean path) and the names
// of its subfolders.
QList<FolderEntry> FolderListEntries(const QString& openPath, const QStringList& subfolders);

// The chooser's answer: the folder, one separator unless the folder ends with one,
// and the file's name as the file list shows it.
QString ChooserAnswer(const QString& folder, const QString& name);

// The drive, of the given drive roots, that holds the path: the deepest root that the
// path lies in. Empty when none does.
QString DriveOfPath(const QString& path, const QStringList& roots);

// True when the folder exists and its entries can be listed.
bool CanOpenFolder(const QString& path);

// The nearest folder, the path itself or one above it, that can be opened; empty if
// not even the root can.
QString NearestOpenableFolder(const QString& path);

// Sorts names as the lists show them: by name without regard to case, ties broken by case.
void SortNames(QStringList& names);

// The names of the folder's files (not folders), sorted; empty when it cannot be read.
QStringList FolderFiles(const QString& path);

// The names of the folder's subfolders, sorted; empty when it cannot be read.
QStringList Subfolders(const QString& path);
