#include "base/handover.h"

#include "base/instancelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A path longer than this is no file name the system could open.
constexpr quint32 kLongestName = 64 * 1024;
constexpr char kTaken = '1';
// A caller that never finishes its message is not waited for.
constexpr int kCallerPatienceMs = 10000;
constexpr int kRetryMs = 50;
constexpr std::size_t kMostCallers = 32;

bool FillAddress(const QByteArray& path, sockaddr_un* address)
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
bool WaitFor(int fd, short events, qint64 ms)
{
    pollfd entry{fd, events, 0};
    const int result = ::poll(&entry, 1, static_cast<int>(std::clamp<qint64>(ms, 0, 60000)));
    return result > 0 || (result < 0 && errno == EINTR);
}

} // namespace

QString HandOverSocketName(const QString& folder)
{
    const QString place = InstanceLockFolder();
    if (place.isEmpty()) {
        return {};
    }
    QString name = InstanceLockName(folder);
    name.replace(QLatin1String(".lock"), QLatin1String(".socket"));
    return QDir(place).filePath(name);
}

HandOverServer::HandOverServer(QObject* parent)
    : QObject(parent)
{
}

HandOverServer::~HandOverServer()
{
    close();
}

void HandOverServer::close()
{
    if (worker_.joinable()) {
        const char stop = 0;
        (void)!::write(wake_[1], &stop, 1);
        worker_.join();
    }
    for (int& fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (listening_ >= 0) {
        ::close(listening_);
        listening_ = -1;
        ::unlink(path_.constData());
        path_.clear();
    }
}

bool HandOverServer::listen(const QString& name)
{
    close();
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    if (!FillAddress(path, &address)) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    // The mode given to the socket before it is bound is the one its file is made
    // with: nobody else can reach it even for a moment. Whatever a dead copy left there
    // goes first.
    ::unlink(path.constData());
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    listening_ = fd;
    path_ = path;
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        close();
        return false;
    }
    worker_ = std::thread([this] { serve(); });
    return true;
}

namespace {

// One connection to the server, until its message is in or it gives up.
struct Caller
{
    int fd = -1;
    QByteArray received;
    qint64 deadline = 0;
};

// Reads what the caller has sent so far. True when it is done with: its message was
// answered (and `path` holds it) or it was dropped.
bool ReadFrom(Caller& caller, QByteArray* path)
{
    bool ended = false;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = ::read(caller.fd, buffer.data(), buffer.size());
        if (count > 0) {
            caller.received.append(buffer.data(), count);
            if (caller.received.size() > 4 + static_cast<qsizetype>(kLongestName)) {
                return true;
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Nothing more for now, or the caller has gone.
        ended = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    const QByteArray& received = caller.received;
    if (received.size() < 4) {
        return ended;
    }
    const quint32 length = qFromBigEndian<quint32>(received.constData());
    if (length == 0 || length > kLongestName) {
        return true;
    }
    if (received.size() < 4 + static_cast<qsizetype>(length)) {
        return ended;
    }
    // Whatever follows is no part of the message. The answer says that it arrived,
    // not that it was opened: the second start need not wait for the windows.
    *path = received.mid(4, length);
    (void)!::send(caller.fd, &kTaken, 1, MSG_NOSIGNAL);
    return true;
}

bool IsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof(peer) &&
           peer.uid == ::getuid();
}

} // namespace

void HandOverServer::serve()
{
    std::vector<Caller> callers;
    std::vector<pollfd> watched;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Enough callers at once are heard before the next is let in (a negative
        // descriptor is one poll() passes over).
        const int listening = callers.size() < kMostCallers ? listening_ : -1;
        watched.assign({pollfd{wake_[0], POLLIN, 0}, pollfd{listening, POLLIN, 0}});
        qint64 wait = -1;
        for (const Caller& caller : callers) {
            watched.push_back(pollfd{caller.fd, POLLIN, 0});
            const qint64 left = std::max<qint64>(0, caller.deadline - clock.elapsed());
            wait = wait < 0 ? left : std::min(wait, left);
        }
        if (::poll(watched.data(), watched.size(), static_cast<int>(wait)) < 0 && errno != EINTR) {
            break;
        }
        if (watched[0].revents != 0) {
            break;
        }
        for (std::size_t i = 0; i < callers.size(); ++i) {
            Caller& caller = callers[i];
            QByteArray path;
            const bool done = watched[i + 2].revents != 0 ? ReadFrom(caller, &path) : false;
            if (done || clock.elapsed() >= caller.deadline) {
                ::close(caller.fd);
                caller.fd = -1;
            }
            // Only absolute names are opened: the second start made its name absolute.
            if (path.startsWith('/') && !path.contains('\0')) {
                deliver(path);
            }
        }
        std::erase_if(callers, [](const Caller& caller) { return caller.fd < 0; });
        if (watched[1].revents != 0) {
            while (callers.size() < kMostCallers) {
                const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0) {
                    if (errno == EINTR || errno == ECONNABORTED) {
                        continue;
                    }
                    break;
                }
                // Another user has no say in which file this user's player opens.
                if (!IsThisUser(fd)) {
                    ::close(fd);
                    continue;
                }
                callers.push_back(Caller{fd, {}, clock.elapsed() + kCallerPatienceMs});
            }
        }
    }
    for (const Caller& caller : callers) {
        ::close(caller.fd);
    }
}

void HandOverServer::deliver(const QByteArray& path)
{
    // Posted to the thread that owns the server; the posting is undone should the
    // server go first.
    QMetaObject::invokeMethod(
        this, [this, path] { Q_EMIT fileReceived(path); }, Qt::QueuedConnection);
}

bool HandOverToRunningCopy(const QString& name, const QByteArray& path, int timeoutMs)
{
    sockaddr_un address{};
    if (!FillAddress(QFile::encodeName(name), &address) || path.isEmpty() ||
        static_cast<quint32>(path.size()) > kLongestName) {
        return false;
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
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            if (IsThisUser(fd)) {
                break;
            }
            // Not this user's copy: the file name is not told to it.
            ::close(fd);
            return false;
        }
        ::close(fd);
        if (remaining() == 0) {
            return false;
        }
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kRetryMs, remaining())));
    }
    QByteArray message(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(path.size()), message.data());
    message += path;
    qsizetype sent = 0;
    bool ok = true;
    while (ok && sent < message.size()) {
        const ssize_t count = ::send(fd, message.constData() + sent,
                                     static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (count > 0) {
            sent += count;
        } else {
            ok = count < 0 && (errno == EINTR || (errno == EAGAIN && WaitFor(fd, POLLOUT, remaining())));
        }
    }
    char answer = 0;
    while (ok) {
        const ssize_t count = ::recv(fd, &answer, 1, 0);
        if (count == 1) {
            break;
        }
        ok = count < 0 && (errno == EINTR || (errno == EAGAIN && WaitFor(fd, POLLIN, remaining())));
    }
    ::close(fd);
    return ok && answer == kTaken;
}
