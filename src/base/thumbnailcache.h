// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The desktop's shared cache of thumbnails, as file managers keep it: a PNG per file,
// named by the md5 of the file's URI, that tells in its text keys which file and which
// modification time it was made from. Here are the names and the rules; the pictures
// themselves are made and read by the book. Paths are bytes throughout.

#include <QByteArray>
#include <QString>

// The file:// URI of an absolute path, its bytes escaped as GLib escapes them (all but
// letters, digits and -._~!$&'()*+,=:@/, upper-case hex), so the name is the one every
// other program computes for the same file.
QByteArray ThumbnailUri(const QByteArray& absolutePath);
// The file name of the URI's thumbnail: the md5 of the URI in lower-case hex, ".png".
QByteArray ThumbnailFileName(const QByteArray& uri);

// The thumbnails folder under the cache folder: $XDG_CACHE_HOME when absolute, else
// home/.cache; empty when neither is an absolute path.
QByteArray ThumbnailsFolderOf(const QByteArray& cacheHome, const QByteArray& home);
// The same for this user, from the environment.
QByteArray ThumbnailsFolder();

// Where the 128 px thumbnail of the URI lies.
QByteArray NormalThumbnailPath(const QByteArray& thumbnailsFolder, const QByteArray& uri);
// Where the program notes that it could make none, so that it does not try again.
QByteArray FailedThumbnailPath(const QByteArray& thumbnailsFolder, const QByteArray& uri);

// The keys written into a thumbnail, and the long side of a normal one.
inline constexpr char kThumbUriKey[] = "Thumb::URI";
inline constexpr char kThumbMTimeKey[] = "Thumb::MTime";
inline constexpr int kNormalThumbnailSize = 128;

// A thumbnail's keys describe this file as it is now: the same URI, and the same
// modification time in whole seconds (written as a decimal number). Anything else is
// stale or another file's.
bool ThumbnailDescribes(const QString& uriKey, const QString& mtimeKey, const QByteArray& uri, qint64 mtime);

// Writes a finished PNG to its place: folders made as needed with mode 0700, the file
// written to a temporary name in the same folder and renamed over the place, mode 0600.
// False, with the reason, on failure.
bool SaveThumbnailFile(const QByteArray& path, const QByteArray& png, QString* error);
