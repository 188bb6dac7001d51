// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What both ends of the hand-over share: the exchange's bytes, its limits and the
// socket helpers. Only handover.cpp and handoverclient.cpp include it.

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace handover {

// A path longer than this is no file name the system could open.
constexpr quint32 kLongestName = 64 * 1024;
// The answers of the running copy, and the second start's word that it is still there.
constexpr char kHeard = '?';
constexpr char kTaken = '1';
constexpr char kClosing = 'c';
constexpr char kStillHere = '!';

inline bool FillAddress(const QByteArray& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof(address->sun_path)) {
        return false;
    }
    std::memcpy(address->sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// Waits until the socket is ready for `events` or the time is up.
inline bool WaitFor(int fd, short events, qint64 ms)
{
    pollfd entry{fd, events, 0};
    const int result = ::poll(&entry, 1, static_cast<int>(std::clamp<qint64>(ms, 0, 60000)));
    return result > 0 || (result < 0 && errno == EINTR);
}

inline bool SendOne(int fd, char byte)
{
    return ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
}

inline bool IsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
           peer.uid == ::getuid();
}

} // namespace handover
