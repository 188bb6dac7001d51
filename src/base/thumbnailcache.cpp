// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/thumbnailcache.h"

#include "base/paths.h"
#include "base/savefile.h"
#include "base/version.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>

namespace {

// The program's own folder of failures, named with its version as the cache's rules ask,
// so that a later version tries those files again.
constexpr char kFailFolder[] = "/fail/flickbin-" FLICKBIN_VERSION "/";

QByteArray AbsoluteFromEnvironment(const char* name)
{
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? value : QByteArray();
}

QByteArray WithoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    return path;
}

// Each missing folder on the way to the file, made so that only the user reaches it.
bool MakePrivateFolders(const QByteArray& folder, QString* error)
{
    for (qsizetype at = folder.indexOf('/', 1);; at = folder.indexOf('/', at + 1)) {
        const QByteArray level = at < 0 ? folder : folder.left(at);
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST) {
            *error = QStringLiteral("The folder %1 could not be made: %2.")
                         .arg(DisplayName(level), qt_error_string(errno));
            return false;
        }
        if (at < 0) {
            return true;
        }
    }
}

} // namespace

QByteArray ThumbnailUri(const QByteArray& absolutePath)
{
    return "file://" + absolutePath.toPercentEncoding("!$&'()*+,=:@/");
}

QByteArray ThumbnailFileName(const QByteArray& uri)
{
    return QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
}

QByteArray ThumbnailsFolderOf(const QByteArray& cacheHome, const QByteArray& home)
{
    if (cacheHome.startsWith('/')) {
        return WithoutTrailingSlashes(cacheHome) + "/thumbnails";
    }
    if (home.startsWith('/')) {
        return WithoutTrailingSlashes(home) + "/.cache/thumbnails";
    }
    return {};
}

QByteArray ThumbnailsFolder()
{
    return ThumbnailsFolderOf(AbsoluteFromEnvironment("XDG_CACHE_HOME"), AbsoluteFromEnvironment("HOME"));
}

QByteArray NormalThumbnailPath(const QByteArray& thumbnailsFolder, const QByteArray& uri)
{
    return thumbnailsFolder + "/normal/" + ThumbnailFileName(uri);
}

QByteArray FailedThumbnailPath(const QByteArray& thumbnailsFolder, const QByteArray& uri)
{
    return thumbnailsFolder + kFailFolder + ThumbnailFileName(uri);
}

bool ThumbnailDescribes(const QString& uriKey, const QString& mtimeKey, const QByteArray& uri, qint64 mtime)
{
    bool number = false;
    const qint64 kept = mtimeKey.trimmed().toLongLong(&number);
    return number && kept == mtime && uriKey.toUtf8() == uri;
}

bool SaveThumbnailFile(const QByteArray& path, const QByteArray& png, QString* error)
{
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    if (folder.isEmpty() || !MakePrivateFolders(folder, error)) {
        return false;
    }
    // A thumbnail lost in a crash is simply made again: no flush to disk.
    if (!SaveFileWhole(QFile::decodeName(path), png, error, SaveSync::Unsynced)) {
        return false;
    }
    // A new file gets the umask's mode; inside the 0700 folder nobody else saw it meanwhile.
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0) {
        *error = qt_error_string(errno);
        return false;
    }
    return true;
}
