#include "chooser/folders.h"

#include "app/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace {

const QString kRoot = QStringLiteral("/");

bool LiesIn(const QString& path, const QString& root)
{
    if (root.isEmpty()) {
        return false;
    }
    if (root.endsWith(QLatin1Char('/'))) {
        return path.startsWith(root) || path == root.chopped(1);
    }
    return path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

QStringList ListNames(const QString& path, QDir::Filters filters)
{
    QStringList names;
    // Hidden names are listed like any other: the user may keep videos in them.
    QDirIterator it(path, filters | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    SortNames(names);
    return names;
}

} // namespace

QList<FolderEntry> FolderListEntries(const QString& openPath, const QStringList& subfolders)
{
    QList<FolderEntry> entries;
    entries.append({kRoot, kRoot, 0, FolderEntry::Kind::Ancestor});
    QString path = kRoot;
    const QStringList parts = openPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path = JoinPath(path, part);
        entries.append({path, part, static_cast<int>(entries.size()), FolderEntry::Kind::Ancestor});
    }
    entries.last().kind = FolderEntry::Kind::Open;
    const int depth = static_cast<int>(entries.size());
    for (const QString& name : subfolders) {
        entries.append({JoinPath(path, name), name, depth, FolderEntry::Kind::Subfolder});
    }
    return entries;
}

QString ChooserAnswer(const QString& folder, const QString& name)
{
    return JoinPath(folder, name);
}

QString DriveOfPath(const QString& path, const QStringList& roots)
{
    QString best;
    for (const QString& root : roots) {
        if (LiesIn(path, root) && root.size() > best.size()) {
            best = root;
        }
    }
    return best;
}

bool CanOpenFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return false;
    }
    // Listing needs read permission, entering the folder needs search permission.
    return ::access(QFile::encodeName(path).constData(), R_OK | X_OK) == 0;
}

QString NearestOpenableFolder(const QString& path)
{
    QString candidate = QDir::cleanPath(path);
    while (!candidate.isEmpty()) {
        if (CanOpenFolder(candidate)) {
            return candidate;
        }
        if (candidate == kRoot) {
            break;
        }
        const qsizetype slash = candidate.lastIndexOf(QLatin1Char('/'));
        candidate = slash <= 0 ? kRoot : candidate.left(slash);
    }
    return {};
}

void SortNames(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}

QStringList FolderFiles(const QString& path)
{
    return ListNames(path, QDir::Files);
}

QStringList Subfolders(const QString& path)
{
    return ListNames(path, QDir::Dirs);
}
