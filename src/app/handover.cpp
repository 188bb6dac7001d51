#include "app/handover.h"

#include "app/instancelock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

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

// One connection to the server, until its message is in or it gives up.
class HandOverServer::Caller : public QObject
{
public:
    Caller(int fd, QObject* parent)
        : QObject(parent)
        , fd_(fd)
        , notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this))
    {
        QTimer::singleShot(kCallerPatienceMs, this, [this] { finish(); });
    }
    ~Caller() override
    {
        if (fd_ >= 0) {
            notifier_->setEnabled(false);
            ::close(fd_);
        }
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    int fd() const { return fd_; }
    QSocketNotifier* notifier() const { return notifier_; }
    QByteArray& received() { return received_; }

    void finish()
    {
        if (fd_ < 0) {
            return;
        }
        notifier_->setEnabled(false);
        ::close(fd_);
        fd_ = -1;
        deleteLater();
    }

private:
    int fd_;
    QSocketNotifier* notifier_;
    QByteArray received_;
};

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
    if (listening_ < 0) {
        return;
    }
    delete notifier_;
    notifier_ = nullptr;
    ::close(listening_);
    listening_ = -1;
    ::unlink(path_.constData());
    path_.clear();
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
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &HandOverServer::accept);
    return true;
}

void HandOverServer::accept()
{
    for (;;) {
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        auto* caller = new Caller(fd, this);
        connect(caller->notifier(), &QSocketNotifier::activated, this, [this, caller] { read(caller); });
        read(caller);
    }
}

void HandOverServer::read(Caller* caller)
{
    QByteArray& received = caller->received();
    bool ended = false;
    std::array<char, 4096> buffer{};
    while (caller->fd() >= 0) {
        const ssize_t count = ::read(caller->fd(), buffer.data(), buffer.size());
        if (count > 0) {
            received.append(buffer.data(), count);
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Nothing more for now, or the caller has gone.
        ended = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (received.size() < 4) {
        if (ended) {
            caller->finish();
        }
        return;
    }
    const quint32 length = qFromBigEndian<quint32>(received.constData());
    if (length == 0 || length > kLongestName) {
        caller->finish();
        return;
    }
    if (received.size() < 4 + static_cast<qsizetype>(length)) {
        if (ended) {
            caller->finish();
        }
        return;
    }
    // Whatever follows is no part of the message.
    const QByteArray path = received.mid(4, length);
    (void)!::send(caller->fd(), &kTaken, 1, MSG_NOSIGNAL);
    caller->finish();
    // Only absolute names are opened: the second start made its name absolute.
    if (path.startsWith('/') && !path.contains('\0')) {
        Q_EMIT fileReceived(path);
    }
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
            break;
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
