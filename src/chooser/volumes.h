// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the chooser meets the outside world: the volumes its drive list offers, and
// the system beep. Each has a real implementation that is used unless a test installs
// its own.

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// A volume the user can pick in the drive list.
struct Volume
{
    QString root;  // mount point, an absolute path
    QString label; // the volume's name, empty when it has none
};

class VolumeSource
{
public:
    virtual ~VolumeSource() = default;
    // The volumes to offer now, the root "/" first.
    virtual QList<Volume> volumes() = 0;
};

VolumeSource& Volumes();
// Installs a replacement; nullptr puts the real one back. The caller keeps ownership.
void SetVolumes(VolumeSource* source);

// Whether a mounted file system is one a user would pick: the root, removable media
// and mounts under /media, /mnt and /run/media, and network mounts; never a pseudo
// file system.
bool IsPickableVolume(const QString& root, const QByteArray& fileSystemType);

// Sounds the system beep, or what a test installed instead.
void ChooserBeep();
// Installs a replacement; an empty function puts QApplication::beep() back.
void SetChooserBeep(std::function<void()> beep);
