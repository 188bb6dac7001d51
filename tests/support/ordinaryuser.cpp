// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/ordinaryuser.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testing {

namespace {

// Turns a root test process into the user nobody for one object's lifetime and back again. The
// constructor looks the user up, gives it the folder tree, remembers root's groups and then drops
// groups, group id and user id in that order. Any step that fails leaves its reason in failure_,
// and the destructor undoes the change only if changed_ says one was made. These two ids sit at
// file level because nftw() passes its callback no data of the caller's.
uid_t gUser = 0;
gid_t gGroup = 0;

int GiveToUser(const char* path, const struct stat*, int, FTW*)
{
    return ::lchown(path, gUser, gGroup) == 0 ? 0 : -1;
}

QString SystemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

OrdinaryUser::OrdinaryUser(const QString& folder)
{
    if (::geteuid() != 0) {
        return;
    }
    const passwd* user = ::getpwnam("nobody");
    if (user == nullptr || user->pw_uid == 0) {
        failure_ = QStringLiteral("this system has no user nobody to become");
        return;
    }
    gUser = user->pw_uid;
    gGroup = user->pw_gid;
    const QByteArray path = QFile::encodeName(folder);
    // FTW_PHYS reports symbolic links without following them, and lchown() changes the link
    // itself, so nothing outside the folder changes hands through a link.
    if (::nftw(path.constData(), GiveToUser, 16, FTW_PHYS) != 0) {
        failure_ = SystemError("giving the test's folder to nobody");
        return;
    }
    // A size of 0 makes getgroups() only count, so the list can be sized before the second call
    // fills it.
    const int count = ::getgroups(0, nullptr);
    groups_.resize(static_cast<std::size_t>(qMax(count, 0)));
    if (count < 0 || ::getgroups(count, groups_.data()) != count) {
        failure_ = SystemError("reading root's groups");
        return;
    }
    // The saved ids stay root's, which lets the process back; nothing it starts keeps them.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gGroup, gGroup, 0) != 0) {
        failure_ = SystemError("taking on nobody's group");
        ::setgroups(groups_.size(), groups_.data());
        return;
    }
    // Set before the user id changes, since the groups are already dropped and becomeRootAgain()
    // must restore them if the next call fails.
    changed_ = true;
    if (::setresuid(gUser, gUser, 0) != 0) {
        failure_ = SystemError("becoming nobody");
        becomeRootAgain();
        return;
    }
    if (::access(path.constData(), R_OK | W_OK | X_OK) != 0) {
        failure_ = SystemError("nobody cannot reach the test's folder");
        becomeRootAgain();
    }
}

OrdinaryUser::~OrdinaryUser()
{
    becomeRootAgain();
}

void OrdinaryUser::becomeRootAgain()
{
    if (!changed_) {
        return;
    }
    changed_ = false;
    // The user id comes first: the saved id 0 permits it, and only with root's effective id back
    // may the process set its groups.
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
        ::setgroups(groups_.size(), groups_.data()) != 0) {
        // The tests after this one would run as the wrong user.
        qFatal("cannot become root again: %s", std::strerror(errno));
    }
    // A change of user leaves the process closed to debuggers and core dumps.
    ::prctl(PR_SET_DUMPABLE, 1);
}

} // namespace testing
