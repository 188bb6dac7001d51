#include "app/instancelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder that only this user can reach: another user's folder, or one anyone may
// write to, could hold a planted lock or let the lock be removed under us.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat info = {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

QString InstanceLockName(const QString& programFolder)
{
    QString folder = QFileInfo(programFolder).canonicalFilePath();
    if (folder.isEmpty()) {
        folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    }
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("flickbin-%1.lock").arg(QString::fromLatin1(key));
}

QString InstanceLockFolder()
{
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
    const QByteArray runtime = "/run/user/" + uid;
    if (IsPrivateFolder(runtime)) {
        return QFile::decodeName(runtime);
    }
    const QByteArray own = "/tmp/flickbin-" + uid;
    // Made private from the start; one that is there already must be ours and private.
    if (::mkdir(own.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return {};
    }
    return IsPrivateFolder(own) ? QFile::decodeName(own) : QString();
}

HeldLock::~HeldLock()
{
    if (fd_ >= 0) {
        // Removed while still held: whoever opened it meanwhile finds, once it has the
        // lock, that the name no longer leads to it, and starts over.
        ::unlink(path_.constData());
        ::close(fd_);
    }
}

HeldLock::Outcome HeldLock::tryLock(const QString& path)
{
    if (fd_ >= 0) {
        return Outcome::Held;
    }
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            return Outcome::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool elsewhere = errno == EWOULDBLOCK;
            ::close(fd);
            return elsewhere ? Outcome::HeldElsewhere : Outcome::Failed;
        }
        struct stat held = {};
        struct stat named = {};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            // Who holds it, for a person looking, in the form Qt's own lock files have.
            const QByteArray holder = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n' +
                                      QCoreApplication::applicationName().toUtf8() + '\n' +
                                      QSysInfo::machineHostName().toUtf8() + '\n';
            if (::ftruncate(fd, 0) == 0) {
                (void)!::write(fd, holder.constData(), static_cast<std::size_t>(holder.size()));
            }
            fd_ = fd;
            path_ = name;
            return Outcome::Held;
        }
        // The holder let go and removed it between our open and our lock.
        ::close(fd);
    }
    return Outcome::Failed;
}
