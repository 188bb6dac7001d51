// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "faultsupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace faults {

namespace {

bool canMount = false;
QString whyNoMounts = QStringLiteral("the mount namespace was not entered");

const QString kFiller = QStringLiteral(".filler");

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool EnterPrivateMounts()
{
    if (unshare(CLONE_NEWNS) != 0) {
        whyNoMounts = QStringLiteral("no mount namespace of its own (%1); file systems cannot be mounted")
                          .arg(SystemError());
        return false;
    }
    // Mounts made here must not propagate back to the parent namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        whyNoMounts = QStringLiteral("mounts cannot be made private (%1)").arg(SystemError());
        return false;
    }
    canMount = true;
    whyNoMounts.clear();
    return true;
}

bool CanMount()
{
    return canMount;
}

QString WhyNoMounts()
{
    return whyNoMounts;
}

ScratchFolder::ScratchFolder(qint64 bytes)
{
    valid_ = dir_.isValid();
    if (!valid_ || !canMount) {
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    const QByteArray target = QFile::encodeName(dir_.path());
    mounted_ =
        mount("flickbin-faults", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    valid_ = mounted_;
}

ScratchFolder::~ScratchFolder()
{
    if (mounted_) {
        umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    } else {
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QString ScratchFolder::filePath(const QString& name) const
{
    return dir_.filePath(name);
}

bool ScratchFolder::setReadOnly(bool readOnly, QString* why)
{
    if (mounted_) {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        if (mount("flickbin-faults", QFile::encodeName(dir_.path()).constData(), "tmpfs", flags, nullptr) !=
            0) {
            *why = QStringLiteral("remount failed: %1").arg(SystemError());
            return false;
        }
        return true;
    }
    if (geteuid() == 0) {
        *why = QStringLiteral("running as root without the right to mount (%1): neither file permissions "
                              "nor a read-only mount can stop a write")
                   .arg(whyNoMounts);
        return false;
    }
    QFile::Permissions permissions = QFile::ReadOwner | QFile::ExeOwner;
    if (!readOnly) {
        permissions |= QFile::WriteOwner;
    }
    if (!QFile::setPermissions(dir_.path(), permissions)) {
        *why = QStringLiteral("cannot change the folder's permissions");
        return false;
    }
    return true;
}

bool ScratchFolder::fill(qint64 spaceLeft, QString* why)
{
    if (!mounted_) {
        *why = QStringLiteral("a full disk needs a small file system of its own: %1").arg(whyNoMounts);
        return false;
    }
    QFile filler(filePath(kFiller));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *why = filler.errorString();
        return false;
    }
    // Big blocks first, then single bytes, so that not even one byte more fits.
    const QByteArray block(64 * 1024, 'x');
    for (qsizetype size = block.size(); size > 0; size /= 2) {
        while (filler.write(block.constData(), size) == size) {
        }
    }
    filler.close();
    // Space is given back in whole pages of the file system.
    if (spaceLeft > 0 && !filler.resize(filler.size() - spaceLeft)) {
        *why = filler.errorString();
        return false;
    }
    return true;
}

void ScratchFolder::unfill()
{
    QFile::remove(filePath(kFiller));
}

QStringList ScratchFolder::strayFiles(const QStringList& expected) const
{
    QStringList stray =
        QDir(dir_.path())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : expected) {
        stray.removeAll(name);
    }
    stray.removeAll(kFiller);
    return stray;
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
    }
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace faults
