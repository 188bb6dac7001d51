// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/shutdownsignals.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};

// A socket pair, one end each way: the handler writes to [0], the notifier reads [1].
int signalSockets[2] = {-1, -1};
volatile std::sig_atomic_t signalCame = 0;

// Runs inside the signal: only write() is safe here, and errno must come back unchanged.
extern "C" void OnSignal(int /*signal*/)
{
    const int saved = errno;
    signalCame = 1;
    const char byte = 1;
    // A full socket already holds an unread request; one is as good as many.
    (void)!::write(signalSockets[0], &byte, 1);
    errno = saved;
}

} // namespace

ShutdownSignals::ShutdownSignals(QObject* parent)
    : QObject(parent)
{
    signalCame = 0;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        signalSockets[0] = signalSockets[1] = -1;
    } else {
        // The handler must never block, nor the notifier's read.
        for (const int fd : signalSockets) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        notifier_ = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [] {
            std::array<char, 64> drained{};
            while (::read(signalSockets[1], drained.data(), drained.size()) > 0) {
            }
        });
        connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::requested);
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int number : kSignals) {
            ::sigaction(number, &action, nullptr);
        }
    }
    // The user is logging out: the desktop asks for the data to be saved now, and ends
    // the program afterwards if it has not ended itself.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager& /*manager*/) { requested(); });
    }
    // Whatever else ends the event loop (the desktop's last word at logout among them)
    // still runs the shutdown; after an ordinary one it finds nothing left to do.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ShutdownSignals::requested);
}

bool ShutdownSignals::signalled()
{
    return signalCame != 0;
}

ShutdownSignals::~ShutdownSignals()
{
    if (notifier_ == nullptr) {
        return;
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
    for (int& fd : signalSockets) {
        ::close(fd);
        fd = -1;
    }
}

void ShutdownSignals::requested()
{
    if (pending_) {
        return;
    }
    pending_ = true;
    emitWhenUnwound();
}

void ShutdownSignals::emitWhenUnwound()
{
    // A modal dialog or a menu runs an event loop of its own inside a handler of the
    // window that opened it; ending there would leave that handler to go on with a
    // closed program. Each is closed (a dialog so closed is cancelled), and the signal
    // waits until its loop has returned.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
    if (QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(10, this, &ShutdownSignals::emitWhenUnwound);
        return;
    }
    pending_ = false;
    Q_EMIT shutdownRequested();
}
