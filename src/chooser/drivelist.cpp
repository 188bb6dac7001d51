// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "chooser/drivelist.h"

#include "chooser/volumes.h"

#include <QSignalBlocker>

namespace {

QString DriveText(const QString& root, const QString& label)
{
    // Both places are filled in one pass, so a "%2" within the root stays as it is.
    return label.isEmpty() ? root : QStringLiteral("%1  [%2]").arg(root, label);
}

} // namespace

DriveList::DriveList(QWidget* parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An emptied list has index -1 and no drive to report.
        if (index >= 0) {
            Q_EMIT driveChanged(itemData(index).toString());
        }
    });
}

void DriveList::setVolumes(const QList<Volume>& volumes)
{
    const QString current = drive();
    // Must come before clear(): emptying and refilling the list move the current index, and each
    // move would be reported as a drive change.
    const QSignalBlocker blocker(this);
    clear();
    for (const Volume& volume : volumes) {
        addDrive(volume.root, volume.label);
    }
    // With no earlier drive to keep, the combo box itself makes the first volume added current.
    if (!current.isEmpty()) {
        int index = findData(current);
        if (index < 0) {
            index = addDrive(current, QString());
        }
        setCurrentIndex(index);
    }
}

QString DriveList::drive() const
{
    return currentData().toString();
}

void DriveList::setDrive(const QString& root)
{
    int index = findData(root);
    if (index < 0) {
        index = addDrive(root, QString());
    }
    // Setting the index that is already current emits nothing.
    setCurrentIndex(index);
}

QStringList DriveList::roots() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i) {
        out.append(itemData(i).toString());
    }
    return out;
}

int DriveList::addDrive(const QString& root, const QString& label)
{
    // The root is also the item's data, which findData() and drive() use, so labels never affect
    // lookups.
    addItem(DriveText(root, label), root);
    return count() - 1;
}
