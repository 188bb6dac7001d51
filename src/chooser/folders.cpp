// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chooser/folders.h"

#include "base/paths.h"

#include <QElapsedTimer>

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

struct Listing
{
    QList<QByteArray> files;
    QList<QByteArray> folders;
};

// The folder's files and subfolders, read in one pass with the names the system gives:
// QDir would hand them over decoded, and a name that is not valid UTF-8 would come back
// changed.
Listing ReadFolder(const QByteArray& path)
{
    Listing listing;
    DIR* dir = path.isEmpty() ? nullptr : ::opendir(path.constData());
    if (dir == nullptr) {
        return listing;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        bool isFile = entry->d_type == DT_REG;
        bool isFolder = entry->d_type == DT_DIR;
        // Links count as what they point to, and a broken link is neither; the entry's
        // own type is trusted otherwise, which spares a stat of every name.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info = {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0) {
                continue;
            }
            isFile = S_ISREG(info.st_mode);
            isFolder = S_ISDIR(info.st_mode);
        }
        // Hidden names are listed like any other here; the lists decide what they show.
        if (isFile) {
            listing.files.append(name);
        } else if (isFolder) {
            listing.folders.append(name);
        }
    }
    ::closedir(dir);
    SortNames(listing.files);
    SortNames(listing.folders);
    return listing;
}

// The folder list and the file list ask for the same folder one right after the other:
// the second is answered from the first's pass, once, and only for a moment.
struct LastListing
{
    QByteArray path;
    Listing listing;
    bool filesTaken = true;
    bool foldersTaken = true;
    QElapsedTimer age;
};

constexpr int kListingFreshMs = 1000;

LastListing& Last()
{
    static LastListing last;
    return last;
}

QList<QByteArray> TakeListing(const QByteArray& path, bool folders)
{
    LastListing& last = Last();
    bool& taken = folders ? last.foldersTaken : last.filesTaken;
    if (taken || last.path != path || !last.age.isValid() || last.age.elapsed() > kListingFreshMs) {
        last.path = path;
        last.listing = ReadFolder(path);
        last.filesTaken = false;
        last.foldersTaken = false;
        last.age.start();
    }
    taken = true;
    return folders ? last.listing.folders : last.listing.files;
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
    struct Keyed
    {
        QString folded; // compared as it stands: folding once beats folding in every comparison
        QString shown;
        QByteArray name;
    };
    QList<Keyed> keyed;
    keyed.reserve(names.size());
    for (const QByteArray& name : std::as_const(names)) {
        QString shown = DisplayName(name);
        keyed.append({shown.toCaseFolded(), std::move(shown), name});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.folded != b.folded) {
            return a.folded < b.folded;
        }
        return a.shown != b.shown ? a.shown < b.shown : a.name < b.name;
    });
    for (qsizetype i = 0; i < names.size(); ++i) {
        names[i] = std::move(keyed[i].name);
    }
}

QList<QByteArray> FolderFiles(const QByteArray& path)
{
    return TakeListing(path, false);
}

QList<QByteArray> Subfolders(const QByteArray& path)
{
    return TakeListing(path, true);
}
