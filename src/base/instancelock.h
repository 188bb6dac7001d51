// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the single-instance lock of a program folder lives. One folder has one
// writer: the lock is named after the folder itself, so a renamed copy of the
// executable, a path through a link or another environment meet the same lock.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lock's file name for a program folder: a hash of the folder's canonical path
// (its absolute, clean path when it cannot be resolved).
QString InstanceLockName(const QString& programFolder);

// The folder for the lock and the hand-over socket: one that only this user can reach
// (a folder, not a link, owned by the user, mode 0700). In order: $XDG_RUNTIME_DIR,
// the system's runtime folder of this user (/run/user/UID), a folder the program makes
// for the user in the system's temporary folder ($TMPDIR or /tmp, flickbin-UID), a
// folder under the user's cache ($XDG_CACHE_HOME or ~/.cache, flickbin). A folder that
// is there already and fails the check is passed over as it is, never mended: another
// user may have made it. Empty when none will do; each refused place is then told in
// *refused as "place: reason".
QString InstanceLockFolder(QStringList* refused = nullptr);

// The same choice made without $XDG_RUNTIME_DIR: the place that every start of this
// user meets whatever runtime folder its environment names, so that a copy started
// from another login on the same machine is refused too.
QString InstanceLockAnchorFolder();

// The lock kept beside the files it guards: a hidden file of the program's own in the
// folder that holds them. The places above are found through the environment; this
// one is met by every copy on those files, whatever its environment says.
QString FilesLockPath(const QString& folder);

// The lock itself: flock() on the file, which the system lets go of however the holder
// ends, so a lock left by a copy that died is simply taken. Nothing of it is synced to
// disk: a lock needs no durability, and a sync costs every start a disk write.
class HeldLock
{
public:
    enum class Outcome { Held, HeldElsewhere, Failed };

    HeldLock() = default;
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

    // Held: this process holds it now (or already did); HeldElsewhere: a live process
    // does; Failed: the file could not be made or locked, or is not a plain file of
    // this user's (error() says why).
    Outcome tryLock(const QString& path);
    // tryLock() on FilesLockPath(folder), making a missing folder first as the program
    // makes the user's folders it keeps files in (each missing level for the user
    // alone): the first start on them meets the next one there too. The file is only
    // read: one held open for writing would keep its file system from being remounted
    // read-only while the program runs, which the program otherwise lives through.
    Outcome tryLockBesideFiles(const QString& folder);
    bool isHeld() const { return fd_ >= 0; }
    void release();
    QString error() const { return error_; }

private:
    Outcome lock(const QString& path, bool forWriting);

    int fd_ = -1;
    QByteArray path_;
    QString error_;
};
