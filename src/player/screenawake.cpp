// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "player/screenawake.h"

#include "player/waylandidle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLibrary>
#include <QVariantMap>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
// Where older desktops serve the same interface.
const QString kOldScreenSaverPath = QStringLiteral("/ScreenSaver");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for "the desktop must not go idle".
constexpr uint kPortalIdle = 8;
// Long enough for a busy service, short enough that the program's end, which waits for
// an answer still to come and for the letting go, is never held up for long.
constexpr int kInhibitWaitMs = 2000;
constexpr int kReleaseWaitMs = 1000;

// The X screen saver extension's library is loaded when the screen is first held, so
// start-up never pays for it; libX11 itself is already loaded by Qt's X11 platform.
struct ScreenSaverExtension
{
    decltype(&XScreenSaverQueryExtension) query = nullptr;
    decltype(&XScreenSaverSuspend) suspend = nullptr;
    decltype(&XResetScreenSaver) reset = nullptr;
    decltype(&XFlush) flush = nullptr;
};

const ScreenSaverExtension& Extension()
{
    static const ScreenSaverExtension extension = [] {
        ScreenSaverExtension found;
        QLibrary xss(QStringLiteral("Xss"), 1);
        QLibrary x11(QStringLiteral("X11"), 6);
        found.query = reinterpret_cast<decltype(found.query)>(xss.resolve("XScreenSaverQueryExtension"));
        found.suspend = reinterpret_cast<decltype(found.suspend)>(xss.resolve("XScreenSaverSuspend"));
        found.reset = reinterpret_cast<decltype(found.reset)>(x11.resolve("XResetScreenSaver"));
        found.flush = reinterpret_cast<decltype(found.flush)>(x11.resolve("XFlush"));
        return found;
    }();
    return extension;
}

// The X display Qt talks to, or nullptr on another platform.
Display* X11Display()
{
    const auto* x11 =
        qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

} // namespace

ScreenAwake::ScreenAwake(QString application, QString reason, QObject* parent)
    : QObject(parent)
    , application_(std::move(application))
    , reason_(std::move(reason))
    , wayland_(new WaylandIdleInhibitor(this))
{
}

ScreenAwake::~ScreenAwake()
{
    releaseNow();
}

void ScreenAwake::setHeld(bool held)
{
    if (held == held_) {
        return;
    }
    held_ = held;
    holdX11(held);
    wayland_->setHeld(window(), held);
    if (held) {
        // A request still on its way is answered later; its answer is kept or let go
        // of as the hold then stands.
        if (pending_ == nullptr && !cookie_ && request_.isEmpty()) {
            inhibit(way_);
        }
    } else if (pending_ == nullptr) {
        uninhibit(false);
    }
}

void ScreenAwake::releaseNow()
{
    held_ = false;
    holdX11(false);
    wayland_->setHeld(window(), false);
    if (QDBusPendingCallWatcher* call = pending_) {
        // Waiting delivers the answer to its handler, which lets go, the hold being
        // off; an answer that came too late is handled here.
        call->waitForFinished();
        if (pending_ == call) {
            inhibitAnswered(call);
        }
    }
    uninhibit(true);
}

void ScreenAwake::holdX11(bool held)
{
    if (held == x11Held_) {
        return;
    }
    Display* display = X11Display();
    if (display == nullptr) {
        return;
    }
    const ScreenSaverExtension& x = Extension();
    int eventBase = 0;
    int errorBase = 0;
    if (x.query == nullptr || x.suspend == nullptr || x.reset == nullptr || x.flush == nullptr ||
        !x.query(display, &eventBase, &errorBase)) {
        return;
    }
    // The server counts suspensions per client and ends ours if the program dies.
    // Suspending leaves a saver that is already on as it is: playing wakes the
    // screen, as the user's own input would.
    x.suspend(display, held ? True : False);
    if (held) {
        x.reset(display);
    }
    x.flush(display);
    x11Held_ = held;
}

QWindow* ScreenAwake::window() const
{
    auto* widget = qobject_cast<QWidget*>(parent());
    return widget != nullptr ? widget->window()->windowHandle() : nullptr;
}

void ScreenAwake::inhibit(Way way)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (way == Way::End || !bus.isConnected()) {
        return;
    }
    QDBusMessage call;
    if (way == Way::Portal) {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit,
                                              QStringLiteral("Inhibit"));
        call << QString() << kPortalIdle << QVariantMap{{QStringLiteral("reason"), reason_}};
    } else {
        call = QDBusMessage::createMethodCall(
            kScreenSaverService, way == Way::ScreenSaver ? kScreenSaverPath : kOldScreenSaverPath,
            kScreenSaverService, QStringLiteral("Inhibit"));
        call << application_ << reason_;
    }
    asking_ = way;
    pending_ = new QDBusPendingCallWatcher(bus.asyncCall(call, kInhibitWaitMs), this);
    connect(pending_, &QDBusPendingCallWatcher::finished, this, &ScreenAwake::inhibitAnswered);
}

void ScreenAwake::inhibitAnswered(QDBusPendingCallWatcher* call)
{
    if (call == nullptr || call != pending_) {
        return;
    }
    pending_ = nullptr;
    call->deleteLater();
    const Way way = asking_;
    asking_ = Way::End;
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Not served this way: the next one, while the hold still stands.
        const Way next = static_cast<Way>(static_cast<int>(way) + 1);
        if (held_ && next != Way::End) {
            inhibit(next);
        } else {
            way_ = Way::ScreenSaver;
        }
        return;
    }
    way_ = way;
    if (way == Way::Portal) {
        request_ = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    } else {
        cookie_ = reply.arguments().constFirst().toUInt();
    }
    if (!held_) {
        uninhibit(false);
    }
}

void ScreenAwake::uninhibit(bool wait)
{
    QDBusMessage call;
    if (cookie_) {
        call = QDBusMessage::createMethodCall(
            kScreenSaverService, way_ == Way::ScreenSaver ? kScreenSaverPath : kOldScreenSaverPath,
            kScreenSaverService, QStringLiteral("UnInhibit"));
        call << *cookie_;
    } else if (!request_.isEmpty()) {
        call =
            QDBusMessage::createMethodCall(kPortalService, request_, kPortalRequest, QStringLiteral("Close"));
    } else {
        return;
    }
    cookie_.reset();
    request_.clear();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (wait) {
        bus.call(call, QDBus::Block, kReleaseWaitMs);
    } else {
        bus.asyncCall(call);
    }
}
