// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The chooser's drive list: the volumes the user can pick, one of them current.

#include <QComboBox>
#include <QList>
#include <QStringList>

struct Volume;

class DriveList : public QComboBox
{
    Q_OBJECT

public:
    explicit DriveList(QWidget* parent = nullptr);

    // Offers these volumes. The current drive stays current, and stays in the list
    // even when the volumes no longer include it; no change is reported.
    void setVolumes(const QList<Volume>& volumes);

    // The root of the current drive.
    QString drive() const;
    // Makes the drive with this root current, adding it when the list lacks it. A
    // different drive reports a change.
    void setDrive(const QString& root);

    // The roots of all drives in the list.
    QStringList roots() const;

Q_SIGNALS:
    // The current drive changed, by the user or by setDrive().
    void driveChanged(const QString& root);

private:
    int addDrive(const QString& root, const QString& label);
};
