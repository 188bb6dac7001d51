#include "app/instancelock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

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
