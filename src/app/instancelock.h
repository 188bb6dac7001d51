#pragma once

// Where the single-instance lock of a program folder lives. One folder has one
// writer: the lock is named after the folder itself, so a renamed copy of the
// executable, a path through a link or another environment meet the same lock.

#include <QByteArray>
#include <QString>

// The lock's file name for a program folder: a hash of the folder's canonical path
// (its absolute, clean path when it cannot be resolved).
QString InstanceLockName(const QString& programFolder);

// The user's own folder for the lock, the same whatever the environment says: the
// system's runtime folder of this user (/run/user/UID) when there is one, else a
// folder of the user's own under /tmp, made on demand. Neither lies in the program
// folder, so a read-only program folder is guarded too. Empty when neither is usable.
QString InstanceLockFolder();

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
    // does; Failed: the file could not be made or locked.
    Outcome tryLock(const QString& path);
    bool isHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    QByteArray path_;
};
