// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chooser/volumes.h"

#include <QApplication>
#include <QStorageInfo>

#include <algorithm>
#include <utility>

namespace {

const QString kRoot = QStringLiteral("/");

bool Under(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool IsNetworkType(const QByteArray& type)
{
    static const QByteArrayList kNetwork = {
        "nfs",       "nfs4",  "cifs",       "smb3",       "smbfs",          "9p",
        "afs",       "ceph",  "glusterfs",  "fuse.sshfs", "fuse.glusterfs", "fuse.rclone",
        "fuse.s3fs", "davfs", "fuse.davfs2"};
    return kNetwork.contains(type);
}

bool IsPseudoType(const QByteArray& type)
{
    static const QByteArrayList kPseudo = {
        "proc",       "sysfs",     "devtmpfs", "devpts",      "tmpfs",           "cgroup",     "cgroup2",
        "securityfs", "pstore",    "bpf",      "debugfs",     "tracefs",         "configfs",   "fusectl",
        "mqueue",     "hugetlbfs", "autofs",   "binfmt_misc", "efivarfs",        "rpc_pipefs", "nsfs",
        "ramfs",      "overlay",   "squashfs", "fuse.portal", "fuse.gvfsd-fuse", "selinuxfs"};
    return kPseudo.contains(type);
}

class MountedVolumes final : public VolumeSource
{
public:
    QList<Volume> volumes() override
    {
        QList<Volume> out{{kRoot, QString()}};
        for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
            if (!info.isValid() || !info.isReady()) {
                continue;
            }
            const QString root = info.rootPath();
            if (root == kRoot) {
                out.first().label = info.name();
            } else if (IsPickableVolume(root, info.fileSystemType())) {
                out.append({root, info.name()});
            }
        }
        std::sort(out.begin() + 1, out.end(),
                  [](const Volume& a, const Volume& b) { return a.root < b.root; });
        return out;
    }
};

MountedVolumes realVolumes;
VolumeSource* installedVolumes = nullptr;
std::function<void()> installedBeep;

} // namespace

VolumeSource& Volumes()
{
    return installedVolumes != nullptr ? *installedVolumes : realVolumes;
}

void SetVolumes(VolumeSource* source)
{
    installedVolumes = source;
}

bool IsPickableVolume(const QString& root, const QByteArray& fileSystemType)
{
    if (root == kRoot) {
        return true;
    }
    if (IsNetworkType(fileSystemType)) {
        return true;
    }
    // Removable media and the mounts a user makes by hand; tmpfs and the like are
    // scratch space, whatever their mount point.
    if (IsPseudoType(fileSystemType)) {
        return false;
    }
    return Under(root, QStringLiteral("/media")) || Under(root, QStringLiteral("/mnt")) ||
           Under(root, QStringLiteral("/run/media"));
}

void ChooserBeep()
{
    if (installedBeep) {
        installedBeep();
    } else {
        QApplication::beep();
    }
}

void SetChooserBeep(std::function<void()> beep)
{
    installedBeep = std::move(beep);
}
