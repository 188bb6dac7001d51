// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "base/handover.h"

#include "base/handoverwire.h"
#include "base/instancelock.h"
#include "base/logging.h"
#include "base/seams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace handover;

namespace {

// A second start sends its message as soon as it is connected: one that has sent
// nothing for this long is no second start.
constexpr int kSilentPatienceMs = 2000;
// A caller that never finishes its message, or never confirms, is not waited for.
constexpr int kCallerPatienceMs = 10000;
// Callers served at once, well within the descriptors a process has. When one more
// calls, the one that has been silent longest makes room: callers that never speak
// must not keep a second start out.
constexpr std::size_t kMostCallers = 128;

// Starts `program` on the file, not waiting for it. Bytes all the way: the name need
// not be text. Signals are as a fresh process has them, whatever this one set up.
void StartProgramWith(const QByteArray& program, const QByteArray& path)
{
    QByteArray programArgument = program;
    QByteArray pathArgument = path;
    std::array<char*, 3> arguments{programArgument.data(), pathArgument.data(), nullptr};
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        return;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGCHLD}) {
        sigaddset(&defaults, signal);
    }
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, program.constData(), nullptr, &attributes, arguments.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        qCWarning(lcHandOver, "flickbin: %s, handed over while closing, cannot be passed on: %s",
                  path.constData(), qUtf8Printable(qt_error_string(error)));
    }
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
    if (lateProgram_.isEmpty()) {
        lateProgram_ = QFile::encodeName(QCoreApplication::applicationFilePath());
    }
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

void HandOverServer::refuseFromNow()
{
    QList<QByteArray> late;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        refusing_ = true;
        late.swap(taken_);
    }
    // Their second starts have ended, told that the file was taken; this copy will not
    // open it any more. A new start waits for this copy to end and opens it then.
    for (const QByteArray& path : std::as_const(late)) {
        StartProgramWith(lateProgram_, path);
    }
}

bool HandOverServer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        refuseFromNow();
    }
    return QObject::eventFilter(watched, event);
}

bool HandOverServer::decide(int caller, const QByteArray& path)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (refusing_) {
        SendOne(caller, kClosing);
        return false;
    }
    // Taken only once the answer is on its way: a caller gone meanwhile gets nothing.
    if (!SendOne(caller, kTaken)) {
        return false;
    }
    taken_.append(path);
    return true;
}

void HandOverServer::reportTaken()
{
    QList<QByteArray> files;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        files.swap(taken_);
    }
    for (const QByteArray& path : std::as_const(files)) {
        Q_EMIT fileReceived(path);
    }
}

namespace {

// One connection to the server, from its accept until it is answered or dropped.
struct Caller
{
    int fd = -1;
    QByteArray received;
    qint64 acceptedAt = 0;
    qint64 deadline = 0;
    // Answered "heard": only its word that it is still there is awaited.
    bool heard = false;
    QByteArray path;
    bool readable = false;
};

enum class Step { Wait, Drop, Confirmed };

// Reads what the caller has sent so far and answers its message once it is whole.
Step Advance(Caller& caller, bool refusing, qint64 now)
{
    bool ended = false;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = ::read(caller.fd, buffer.data(), buffer.size());
        if (count > 0) {
            caller.received.append(buffer.data(), count);
            if (caller.received.size() > 4 + static_cast<qsizetype>(kLongestName)) {
                return Step::Drop;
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
    if (caller.heard) {
        if (received.isEmpty()) {
            return ended ? Step::Drop : Step::Wait;
        }
        // A caller that confirms and leaves would not hear the answer.
        return !ended && received.size() == 1 && received.at(0) == kStillHere ? Step::Confirmed : Step::Drop;
    }
    if (received.size() < 4) {
        return ended ? Step::Drop : Step::Wait;
    }
    const quint32 length = qFromBigEndian<quint32>(received.constData());
    if (length == 0 || length > kLongestName) {
        return Step::Drop;
    }
    const qsizetype whole = 4 + static_cast<qsizetype>(length);
    if (received.size() < whole) {
        return ended ? Step::Drop : Step::Wait;
    }
    // A caller gone before its answer, or one that says more before it is answered, is
    // no second start waiting to be told.
    if (ended || received.size() > whole) {
        return Step::Drop;
    }
    const QByteArray path = received.mid(4, length);
    // Only absolute names are opened: the second start made its name absolute.
    if (!path.startsWith('/') || path.contains('\0')) {
        return Step::Drop;
    }
    if (refusing) {
        SendOne(caller.fd, kClosing);
        return Step::Drop;
    }
    if (!SendOne(caller.fd, kHeard)) {
        return Step::Drop;
    }
    caller.heard = true;
    caller.path = path;
    caller.received.clear();
    caller.deadline = now + kCallerPatienceMs;
    return Step::Wait;
}

// The caller that makes room for one more: the one silent longest, else the one whose
// message has been coming longest. One already answered is never dropped.
std::vector<Caller>::iterator ToMakeRoom(std::vector<Caller>& callers)
{
    auto chosen = callers.end();
    for (auto it = callers.begin(); it != callers.end(); ++it) {
        if (it->heard) {
            continue;
        }
        if (chosen == callers.end() || (it->received.isEmpty() && !chosen->received.isEmpty()) ||
            (it->received.isEmpty() == chosen->received.isEmpty() && it->acceptedAt < chosen->acceptedAt)) {
            chosen = it;
        }
    }
    return chosen;
}

} // namespace

void HandOverServer::serve()
{
    std::vector<Caller> callers;
    std::vector<pollfd> watched;
    QElapsedTimer clock;
    clock.start();
    bool refusing = false;
    // Reads from the caller and answers it; false once it is done with.
    const auto hear = [&](Caller& caller) {
        const qint64 now = clock.elapsed();
        Step step = Step::Wait;
        if (caller.readable) {
            const bool silent = caller.received.isEmpty() && !caller.heard;
            step = Advance(caller, refusing, now);
            // The first bytes earn the patience of a caller that speaks.
            if (step == Step::Wait && silent && !caller.received.isEmpty()) {
                caller.deadline = caller.acceptedAt + kCallerPatienceMs;
            }
        }
        if (step == Step::Confirmed && decide(caller.fd, caller.path)) {
            // Posted to the thread that owns the server; the posting is undone should
            // the server go first.
            QMetaObject::invokeMethod(
                this, [this] { reportTaken(); }, Qt::QueuedConnection);
        }
        if (step != Step::Wait || now >= caller.deadline) {
            ::close(caller.fd);
            caller.fd = -1;
            return false;
        }
        return true;
    };
    for (;;) {
        const bool room = callers.size() < kMostCallers || ToMakeRoom(callers) != callers.end();
        // A negative descriptor is one poll() passes over.
        watched.assign({pollfd{wake_[0], POLLIN, 0}, pollfd{room ? listening_ : -1, POLLIN, 0}});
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
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            refusing = refusing_;
        }
        for (std::size_t i = 0; i < callers.size(); ++i) {
            callers[i].readable = watched[i + 2].revents != 0;
        }
        for (Caller& caller : callers) {
            hear(caller);
        }
        std::erase_if(callers, [](const Caller& caller) { return caller.fd < 0; });
        while (watched[1].revents != 0 &&
               (callers.size() < kMostCallers || ToMakeRoom(callers) != callers.end())) {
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
            if (callers.size() >= kMostCallers) {
                const auto leaving = ToMakeRoom(callers);
                ::close(leaving->fd);
                callers.erase(leaving);
            }
            const qint64 now = clock.elapsed();
            // Heard at once: a second start has usually sent its message already.
            callers.push_back(Caller{fd, {}, now, now + kSilentPatienceMs, false, {}, true});
            if (!hear(callers.back())) {
                callers.pop_back();
            }
        }
    }
    for (const Caller& caller : callers) {
        ::close(caller.fd);
    }
}
