// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

namespace testing {

// While it lives, a process run as root is an ordinary user (nobody), so that
// permissions stop it as they stop any user: root reads every file and folder. The
// folder named, with all in it, is given to that user first, so that the test goes on
// working in it. Not run as root, it does nothing: the process already is a user.
// Every thread takes on the user; the process is root again when it ends.
class OrdinaryUser
{
public:
    explicit OrdinaryUser(const QString& folder);
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // Empty when the process is an ordinary user now; else why it could not become one.
    const QString& failure() const { return failure_; }

private:
    void becomeRootAgain();

    QString failure_;
    bool changed_ = false;
    std::vector<gid_t> groups_;
};

} // namespace testing
