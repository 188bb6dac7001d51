#pragma once

// Where the single-instance lock of a program folder lives. One folder has one
// writer: the lock is named after the folder itself, so a renamed copy of the
// executable, a path through a link or another environment meet the same lock.

#include <QString>

// The lock's file name for a program folder: a hash of the folder's canonical path
// (its absolute, clean path when it cannot be resolved).
QString InstanceLockName(const QString& programFolder);

// The user's own folder for the lock, the same whatever the environment says: the
// system's runtime folder of this user (/run/user/UID) when there is one, else a
// folder of the user's own under /tmp, made on demand. Neither lies in the program
// folder, so a read-only program folder is guarded too. Empty when neither is usable.
QString InstanceLockFolder();
