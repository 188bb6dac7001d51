// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/handover.h"

#include "base/handoverwire.h"
#include "base/seams.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace handover;

namespace {

// Once a second start has said it is still there, the running copy's worker answers at
// once: this is for a machine so loaded that it does not.
constexpr int kVerdictPatienceMs = 5000;
constexpr int kRetryMs = 50;
// While the running copy closes: how often a second start looks whether it has ended,
// and how long it gives a copy that took over the lock meanwhile to answer.
constexpr int kClosingPollMs = 100;
constexpr int kAskAgainMs = 250;

// Sends all of `message` within the time left.
bool SendAll(int fd, const QByteArray& message, const std::function<qint64()>& remaining)
{
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t count = ::send(fd, message.constData() + sent,
                                     static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
        } else if (!(count < 0 &&
                     (errno == EINTR || (errno == EAGAIN && WaitFor(fd, POLLOUT, remaining()))))) {
            return false;
        }
    }
    return true;
}

// The one byte of an answer, or 0 when none comes within the time left.
char ReadAnswer(int fd, const std::function<qint64()>& remaining)
{
    for (;;) {
        char answer = 0;
        const ssize_t count = ::recv(fd, &answer, 1, 0);
        if (count == 1) {
            return answer;
        }
        if (!(count < 0 && (errno == EINTR || (errno == EAGAIN && WaitFor(fd, POLLIN, remaining()))))) {
            return '\0';
        }
    }
}

} // namespace

HandOver HandOverToRunningCopy(const QString& name, const QByteArray& path, int timeoutMs)
{
    sockaddr_un address{};
    if (!FillAddress(QFile::encodeName(name), &address) || path.isEmpty() ||
        static_cast<quint32>(path.size()) > kLongestName) {
        return HandOver::NotTaken;
    }
    QElapsedTimer clock;
    clock.start();
    const auto remaining = [&] { return std::max<qint64>(0, timeoutMs - clock.elapsed()); };
    // The copy that holds the lock may still be starting and not listen yet: asked
    // again until the time is up.
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return HandOver::NotTaken;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            if (IsThisUser(fd)) {
                break;
            }
            // Not this user's copy: the file name is not told to it.
            ::close(fd);
            return HandOver::NotTaken;
        }
        ::close(fd);
        if (remaining() == 0) {
            return HandOver::NotTaken;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryMs, remaining())));
    }
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(path.size()), message.data());
    message += path;
    char answer = SendAll(fd, message, remaining) ? ReadAnswer(fd, remaining) : '\0';
    if (answer == kHeard) {
        // Heard in time: the word that this start still waits, then the running copy's
        // decision, which its worker gives at once.
        QElapsedTimer verdict;
        verdict.start();
        const auto patience = [&] { return std::max<qint64>(0, kVerdictPatienceMs - verdict.elapsed()); };
        answer = SendOne(fd, kStillHere) ? ReadAnswer(fd, patience) : '\0';
        ::close(fd);
        return answer == kTaken     ? HandOver::Taken
               : answer == kClosing ? HandOver::Closing
                                    : HandOver::NotTaken;
    }
    ::close(fd);
    return answer == kClosing ? HandOver::Closing : HandOver::NotTaken;
}

HandOver HandOverOrAwaitEnd(const QString& name, const QByteArray& path, int closingPatienceMs,
                            const std::function<bool()>& givenUp)
{
    HandOver outcome = HandOverToRunningCopy(name, path);
    QElapsedTimer clock;
    clock.start();
    while (outcome == HandOver::Closing && clock.elapsed() < closingPatienceMs && !(givenUp && givenUp())) {
        QThread::msleep(kClosingPollMs);
        if (Instances().claim()) {
            // The closing copy has ended; this start goes on as the only one.
            return HandOver::Closing;
        }
        // Still closing, or a copy started meanwhile holds the lock and takes the file.
        if (HandOverToRunningCopy(name, path, kAskAgainMs) == HandOver::Taken) {
            return HandOver::Taken;
        }
    }
    return outcome;
}
