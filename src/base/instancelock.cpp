// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/instancelock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's words for an error, to follow a colon inside a sentence.
QString Reason(int error)
{
    QString text = qt_error_string(error);
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text;
}

// Empty when `path` is a folder that only this user can reach; else why it is not.
// Another user's folder, or one that others may enter or write to, could hold a
// planted lock or let the lock be removed under us; a link could lead anywhere.
QString WhyNotPrivate(const QByteArray& path)
{
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0) {
        return Reason(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return QStringLiteral("it is a symbolic link");
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral("it is not a folder");
    }
    if (info.st_uid != ::getuid()) {
        return QStringLiteral("it belongs to another user");
    }
    if ((info.st_mode & 0777) != S_IRWXU) {
        return QStringLiteral("others may use it (mode %1, not 700)")
            .arg(static_cast<uint>(info.st_mode & 0777), 3, 8, QLatin1Char('0'));
    }
    return {};
}

// An absolute path from the environment; a relative one is no place at all.
QByteArray AbsoluteFromEnvironment(const char* name)
{
    const QByteArray value = qgetenv(name);
    return value.startsWith('/') ? value : QByteArray();
}

// Makes the folders leading to `path` that are missing, each for this user alone.
void MakeParents(const QByteArray& path)
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        ::mkdir(path.left(slash).constData(), S_IRWXU);
    }
}

class Chooser
{
public:
    explicit Chooser(QStringList* refused)
        : refused_(refused)
    {
    }

    // A place that must be there already.
    bool existing(const QByteArray& path, const QString& label) { return check(path, label); }

    // A place the program makes for the user when it is missing. One that is there
    // already is taken only as it is.
    bool made(const QByteArray& path, bool withParents)
    {
        if (::mkdir(path.constData(), S_IRWXU) != 0 && errno == ENOENT && withParents) {
            MakeParents(path);
            ::mkdir(path.constData(), S_IRWXU);
        }
        return check(path, QString());
    }

    QString chosen() const { return chosen_; }

private:
    bool check(const QByteArray& path, const QString& label)
    {
        const QString why = WhyNotPrivate(path);
        if (why.isEmpty()) {
            chosen_ = QFile::decodeName(path);
            return true;
        }
        if (refused_ != nullptr) {
            const QString place = QFile::decodeName(path);
            refused_->append((label.isEmpty() ? place : label + QLatin1Char(' ') + place) +
                             QStringLiteral(": ") + why);
        }
        return false;
    }

    QStringList* refused_;
    QString chosen_;
};

QString ChooseLockFolder(bool withRuntimeFromEnvironment, QStringList* refused)
{
    Chooser chooser(refused);
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
    if (withRuntimeFromEnvironment) {
        const QByteArray runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && chooser.existing(runtime, QStringLiteral("$XDG_RUNTIME_DIR"))) {
            return chooser.chosen();
        }
    }
    if (chooser.existing("/run/user/" + uid, QString())) {
        return chooser.chosen();
    }
    QByteArray temp = AbsoluteFromEnvironment("TMPDIR");
    if (temp.isEmpty()) {
        temp = "/tmp";
    }
    while (temp.size() > 1 && temp.endsWith('/')) {
        temp.chop(1);
    }
    if (chooser.made(temp + "/flickbin-" + uid, false)) {
        return chooser.chosen();
    }
    QByteArray cache = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    if (cache.isEmpty()) {
        QByteArray home = AbsoluteFromEnvironment("HOME");
        if (home.isEmpty()) {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/'
                       ? QByteArray(user->pw_dir)
                       : QByteArray();
        }
        if (!home.isEmpty()) {
            cache = home + "/.cache";
        }
    }
    if (cache.isEmpty()) {
        if (refused != nullptr) {
            refused->append(QStringLiteral("the user's cache folder: no home folder is known"));
        }
        return {};
    }
    return chooser.made(cache + "/flickbin", true) ? chooser.chosen() : QString();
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

QString InstanceLockFolder(QStringList* refused)
{
    return ChooseLockFolder(true, refused);
}

QString InstanceLockAnchorFolder()
{
    return ChooseLockFolder(false, nullptr);
}

QString FilesLockPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".flickbin.lock"));
}

HeldLock::~HeldLock()
{
    release();
}

void HeldLock::release()
{
    if (fd_ >= 0) {
        // Removed while still held: whoever opened it meanwhile finds, once it has the
        // lock, that the name no longer leads to it, and starts over.
        ::unlink(path_.constData());
        ::close(fd_);
        fd_ = -1;
        path_.clear();
    }
}

HeldLock::Outcome HeldLock::tryLock(const QString& path)
{
    return lock(path, true);
}

HeldLock::Outcome HeldLock::lock(const QString& path, bool forWriting)
{
    if (fd_ >= 0) {
        return Outcome::Held;
    }
    error_.clear();
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Never through a link, and only a plain file of this user's: the folder is
        // checked, but the lock must not rest on that alone.
        const int fd =
            ::open(name.constData(),
                   (forWriting ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                   S_IRUSR | S_IWUSR);
        if (fd < 0) {
            error_ = errno == ELOOP ? QStringLiteral("it is a symbolic link") : Reason(errno);
            return Outcome::Failed;
        }
        struct stat held = {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::getuid()) {
            error_ = S_ISREG(held.st_mode) ? QStringLiteral("it belongs to another user")
                                           : QStringLiteral("it is not a plain file");
            ::close(fd);
            return Outcome::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool elsewhere = errno == EWOULDBLOCK;
            error_ = Reason(errno);
            ::close(fd);
            return elsewhere ? Outcome::HeldElsewhere : Outcome::Failed;
        }
        struct stat named = {};
        if (::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            // Who holds it, for a person looking, in the form Qt's own lock files have.
            if (forWriting && ::ftruncate(fd, 0) == 0) {
                const QByteArray holder = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n' +
                                          QCoreApplication::applicationName().toUtf8() + '\n' +
                                          QSysInfo::machineHostName().toUtf8() + '\n';
                (void)!::write(fd, holder.constData(), static_cast<std::size_t>(holder.size()));
            }
            fd_ = fd;
            path_ = name;
            return Outcome::Held;
        }
        // The holder let go and removed it between our open and our lock.
        ::close(fd);
    }
    error_ = QStringLiteral("it keeps being replaced");
    return Outcome::Failed;
}

HeldLock::Outcome HeldLock::tryLockBesideFiles(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    if (::access(path.constData(), F_OK) != 0 && errno == ENOENT) {
        MakeParents(path);
        ::mkdir(path.constData(), S_IRWXU);
    }
    return lock(FilesLockPath(folder), false);
}
