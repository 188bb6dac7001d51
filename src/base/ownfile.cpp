// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/ownfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return QStringLiteral("it is a folder");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("it is a device");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("it is a pipe (FIFO)");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("it is a socket");
    }
    return QStringLiteral("it is not a plain file");
}

// A link counts as the user's when the user made it; root's own links are root's.
bool Owned(const struct stat& status)
{
    return status.st_uid == ::getuid();
}

// realpath() without a fixed buffer.
QByteArray Resolved(const QByteArray& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.constData(), nullptr),
                                                               &std::free);
    return resolved != nullptr ? QByteArray(resolved.get()) : QByteArray();
}

} // namespace

OwnFileCheck CheckOwnFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status = {};
    if (::lstat(name.constData(), &status) != 0) {
        if (errno == ENOENT) {
            return {OwnFileCheck::Kind::Missing, path, {}};
        }
        return {OwnFileCheck::Kind::Refused, path, qt_error_string(errno)};
    }
    if (S_ISREG(status.st_mode)) {
        return {OwnFileCheck::Kind::Usable, path, {}};
    }
    if (!S_ISLNK(status.st_mode)) {
        return {OwnFileCheck::Kind::Refused, path, KindOf(status.st_mode)};
    }
    // Another user's link in a shared folder could point the save at any file of ours.
    if (!Owned(status)) {
        return {OwnFileCheck::Kind::Refused, path, QStringLiteral("it is a link that another user made")};
    }
    const QByteArray target = Resolved(name);
    struct stat end = {};
    if (target.isEmpty() || ::lstat(target.constData(), &end) != 0) {
        return {OwnFileCheck::Kind::Refused, path, QStringLiteral("it is a link that leads to no file")};
    }
    if (!S_ISREG(end.st_mode)) {
        return {OwnFileCheck::Kind::Refused, path,
                QStringLiteral("it is a link to something that is not a plain file (%1)")
                    .arg(KindOf(end.st_mode).mid(6))};
    }
    if (!Owned(end)) {
        return {OwnFileCheck::Kind::Refused, path, QStringLiteral("it is a link to a file of another user")};
    }
    return {OwnFileCheck::Kind::Usable, QFile::decodeName(target), {}};
}

int OpenOwnFileForReading(const QString& path, OwnFileRead* kind, QString* error)
{
    const OwnFileCheck check = CheckOwnFile(path);
    if (check.kind != OwnFileCheck::Kind::Usable) {
        *kind = check.kind == OwnFileCheck::Kind::Missing ? OwnFileRead::Missing : OwnFileRead::Refused;
        *error = check.reason;
        return -1;
    }
    // The name may have changed since it was looked at: what is opened is checked
    // again, and opening never waits for a writer (a FIFO) nor follows a new link.
    const int fd =
        ::open(QFile::encodeName(check.target).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int cause = errno;
        *kind = cause == ENOENT  ? OwnFileRead::Missing
                : cause == ELOOP ? OwnFileRead::Refused
                                 : OwnFileRead::Failed;
        *error = cause == ELOOP ? QStringLiteral("it is a link") : qt_error_string(cause);
        return -1;
    }
    struct stat status = {};
    QString refused;
    if (::fstat(fd, &status) != 0) {
        refused = qt_error_string(errno);
    } else if (!S_ISREG(status.st_mode)) {
        refused = KindOf(status.st_mode);
    } else if (check.target != path && !Owned(status)) {
        refused = QStringLiteral("it is a link to a file of another user");
    }
    if (!refused.isEmpty()) {
        ::close(fd);
        *kind = OwnFileRead::Refused;
        *error = refused;
        return -1;
    }
    // Reads of a plain file never block; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    *kind = OwnFileRead::Read;
    return fd;
}

OwnFileRead ReadOwnFile(const QString& path, qint64 limit, QByteArray* data, bool* whole, QString* error)
{
    data->clear();
    *whole = true;
    OwnFileRead kind = OwnFileRead::Failed;
    const int fd = OpenOwnFileForReading(path, &kind, error);
    if (fd < 0) {
        return kind;
    }
    constexpr qint64 kChunk = qint64{64} * 1024;
    for (;;) {
        const qint64 room = limit < 0 ? kChunk : std::min(kChunk, limit - data->size());
        if (room <= 0) {
            // One byte more says whether the file goes on beyond the limit.
            char extra = 0;
            const ssize_t more = ::read(fd, &extra, 1);
            *whole = more == 0;
            break;
        }
        const qsizetype before = data->size();
        data->resize(before + room);
        const ssize_t count = ::read(fd, data->data() + before, static_cast<std::size_t>(room));
        if (count < 0 && errno == EINTR) {
            data->resize(before);
            continue;
        }
        if (count < 0) {
            *error = qt_error_string(errno);
            ::close(fd);
            data->clear();
            return OwnFileRead::Failed;
        }
        data->resize(before + count);
        if (count == 0) {
            break;
        }
    }
    ::close(fd);
    return OwnFileRead::Read;
}
