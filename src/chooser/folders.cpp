#include "chooser/folders.h"

#include "app/paths.h"

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>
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

// The folder's entries of one kind, read with the names the system gives: QDir would
// hand them over decoded, and a name that is not valid UTF-8 would come back changed.
QList<QByteArray> ListNames(const QByteArray& path, bool folders)
{
    QList<QByteArray> names;
    DIR* dir = path.isEmpty() ? nullptr : ::opendir(path.constData());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        // Links count as what they point to; a broken link is neither.
        struct stat info = {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) {
            continue;
        }
        // Hidden names are listed like any other: the user may keep videos in them.
        if (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) {
            names.append(name);
        }
    }
    ::closedir(dir);
    SortNames(names);
    return names;
}

} // namespace

QList<FolderEntry> FolderListEntries(const QByteArray& openPath, const QList<QByteArray>& subfolders)
{
    QList<FolderEntry> entries;
    entries.append({"/", kRoot, 0, FolderEntry::Kind::Ancestor});
    QByteArray path = "/";
    const QList<QByteArray> parts = openPath.split('/');
    for (const QByteArray& part : parts) {
        if (part.isEmpty()) {
            continue;
        }
        path = JoinNativePath(path, part);
        entries.append(
            {path, DisplayName(part), static_cast<int>(entries.size()), FolderEntry::Kind::Ancestor});
    }
    entries.last().kind = FolderEntry::Kind::Open;
    const int depth = static_cast<int>(entries.size());
    for (const QByteArray& name : subfolders) {
        entries.append({JoinNativePath(path, name), DisplayName(name), depth, FolderEntry::Kind::Subfolder});
    }
    return entries;
}

QByteArray ChooserAnswer(const QByteArray& folder, const QByteArray& name)
{
    return JoinNativePath(folder, name);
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

QByteArray CleanFolderPath(const QByteArray& path)
{
    if (!path.startsWith('/')) {
        return {};
    }
    QList<QByteArray> kept;
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!kept.isEmpty()) {
                kept.removeLast();
            }
            continue;
        }
        kept.append(part);
    }
    return '/' + kept.join('/');
}

bool CanOpenFolder(const QByteArray& path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    // Listing needs read permission, entering the folder needs search permission.
    return ::access(path.constData(), R_OK | X_OK) == 0;
}

QByteArray NearestOpenableFolder(const QByteArray& path)
{
    QByteArray candidate = CleanFolderPath(path);
    while (!candidate.isEmpty()) {
        if (CanOpenFolder(candidate)) {
            return candidate;
        }
        if (candidate == "/") {
            break;
        }
        const qsizetype slash = candidate.lastIndexOf('/');
        candidate = slash <= 0 ? QByteArray("/") : candidate.left(slash);
    }
    return {};
}

void SortNames(QList<QByteArray>& names)
{
    QList<std::pair<QString, QByteArray>> keyed;
    keyed.reserve(names.size());
    for (const QByteArray& name : std::as_const(names)) {
        keyed.append({DisplayName(name), name});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first, Qt::CaseInsensitive);
        if (order != 0) {
            return order < 0;
        }
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    for (qsizetype i = 0; i < names.size(); ++i) {
        names[i] = keyed.at(i).second;
    }
}

QList<QByteArray> FolderFiles(const QByteArray& path)
{
    return ListNames(path, false);
}

QList<QByteArray> Subfolders(const QByteArray& path)
{
    return ListNames(path, true);
}
