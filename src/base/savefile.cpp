// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/savefile.h"

#include "base/ownfile.h"
#include "base/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kTemporaryTag = QStringLiteral(".flickbin-save-");
constexpr qsizetype kRandomDigits = 8;

bool WriteAll(int fd, const QByteArray& content)
{
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t count =
            ::write(fd, content.constData() + written, static_cast<std::size_t>(content.size() - written));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // A short write is followed by another, which says why it stopped.
            if (count == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        written += count;
    }
    return true;
}

// The rename is only durable once the folder that holds the name is on disk too.
void SyncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Makes the folder and each missing one above it, as the umask has them.
bool MakeFolders(const QByteArray& folder, QString* error)
{
    for (qsizetype at = folder.indexOf('/', 1);; at = folder.indexOf('/', at + 1)) {
        const QByteArray level = at < 0 ? folder : folder.left(at);
        if (::mkdir(level.constData(), 0777) != 0 && errno != EEXIST) {
            *error = QStringLiteral("The folder %1 could not be made: %2.")
                         .arg(DisplayName(level), qt_error_string(errno));
            return false;
        }
        if (at < 0) {
            return true;
        }
    }
}

// Gives the file a name that nothing holds yet, in one step: a file that took the name
// meanwhile is never replaced. False, with errno, when the name is taken or on failure.
bool RenameToFreeName(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // File systems that cannot rename so can mostly still link.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return false;
    }
    if (::link(from.constData(), to.constData()) != 0) {
        return false;
    }
    ::unlink(from.constData());
    return true;
}

} // namespace

QString TemporaryNameFor(const QString& savedName, quint32 random)
{
    return QLatin1Char('.') + savedName + kTemporaryTag +
           QStringLiteral("%1").arg(random, kRandomDigits, 16, QLatin1Char('0'));
}

bool SaveFileWhole(const QString& path, const QByteArray& content, QString* error, SaveSync sync)
{
    const OwnFileCheck check = CheckOwnFile(path);
    if (check.kind == OwnFileCheck::Kind::Refused) {
        *error = QStringLiteral("The file was not written: %1.").arg(check.reason);
        return false;
    }
    const QFileInfo target(check.target);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray destination = QFile::encodeName(target.absoluteFilePath());

    // The file's own permissions go to its replacement; a new file gets the umask's.
    mode_t mode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    bool keepMode = false;
    if (struct stat old = {};
        check.kind == OwnFileCheck::Kind::Usable && ::stat(destination.constData(), &old) == 0) {
        mode = old.st_mode & 07777;
        keepMode = true;
    }

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary =
            folder + '/' +
            QFile::encodeName(TemporaryNameFor(target.fileName(), QRandomGenerator::global()->generate()));
        // Never an existing name, never through a link planted there.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        *error = qt_error_string(errno);
        return false;
    }
    const bool written = WriteAll(fd, content) && (!keepMode || ::fchmod(fd, mode) == 0) &&
                         (sync == SaveSync::Unsynced || ::fsync(fd) == 0);
    const int cause = errno;
    if (::close(fd) != 0 && written) {
        *error = qt_error_string(errno);
        ::unlink(temporary.constData());
        return false;
    }
    if (!written) {
        *error = qt_error_string(cause);
        ::unlink(temporary.constData());
        return false;
    }
    if (::rename(temporary.constData(), destination.constData()) != 0) {
        *error = qt_error_string(errno);
        ::unlink(temporary.constData());
        return false;
    }
    if (sync == SaveSync::ToDisk) {
        SyncFolder(folder);
    }
    return true;
}

bool IsLeftoverOfSave(const QString& name, const QString& savedName)
{
    const QString stem = QLatin1Char('.') + savedName + kTemporaryTag;
    if (name.size() != stem.size() + kRandomDigits || !name.startsWith(stem)) {
        return false;
    }
    return std::all_of(name.cbegin() + stem.size(), name.cend(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

QStringList RemoveLeftoversOfSaves(const QString& folder, const QStringList& savedNames)
{
    QStringList removed;
    // No folder (no home to keep the files in) is not the current folder.
    if (folder.isEmpty()) {
        return removed;
    }
    const QDir dir(folder);
    // Links and folders are not what a save leaves: only plain files go.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        const bool leftover =
            std::any_of(savedNames.begin(), savedNames.end(),
                        [&name](const QString& saved) { return IsLeftoverOfSave(name, saved); });
        if (leftover && QFile::remove(dir.filePath(name))) {
            removed.append(name);
        }
    }
    return removed;
}

QByteArray SaveAsNewFile(const QByteArray& folder, const std::function<QByteArray(int number)>& nameFor,
                         const QByteArray& content, QString* error)
{
    constexpr int kMostNames = 10000;
    if (!MakeFolders(folder, error)) {
        return {};
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temporary =
            JoinNativePath(folder, QFile::encodeName(TemporaryNameFor(
                                       QStringLiteral("picture"), QRandomGenerator::global()->generate())));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        *error = qt_error_string(errno);
        return {};
    }
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const int cause = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        *error = qt_error_string(written ? errno : cause);
        ::unlink(temporary.constData());
        return {};
    }
    for (int number = 1; number <= kMostNames; ++number) {
        QByteArray path = JoinNativePath(folder, nameFor(number));
        if (RenameToFreeName(temporary, path)) {
            SyncFolder(folder);
            return path;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    *error = errno == EEXIST ? QStringLiteral("Every name for it is taken.") : qt_error_string(errno);
    ::unlink(temporary.constData());
    return {};
}
