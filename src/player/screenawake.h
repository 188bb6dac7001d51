// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QDBusPendingCallWatcher;
class QWindow;
class WaylandIdleInhibitor;

// Keeps the screen from blanking while it is held: the X server's screen saver is
// suspended for this client, on Wayland the compositor's idle inhibitor is held on the
// window's surface (the window of the widget it belongs to), and the desktop's screen
// saver service is asked to inhibit idleness (org.freedesktop.ScreenSaver, else the
// desktop portal's Inhibit). Nothing is looked up until it is first held, so it costs
// nothing at start-up; where there is no X server, no Wayland compositor that offers
// the inhibitor, no session bus or no such service, that part does nothing.
class ScreenAwake : public QObject
{
    Q_OBJECT

public:
    // The application's name and the reason the desktop's service is told.
    ScreenAwake(QString application, QString reason, QObject* parent = nullptr);
    ~ScreenAwake() override;

    void setHeld(bool held);
    bool isHeld() const { return held_; }
    // Lets go at once and waits until the desktop's service has been told: for the
    // program's end, after which no reply would be heard.
    void releaseNow();

private:
    // The ways of asking the session, tried in this order until one answers.
    enum class Way { ScreenSaver, OldScreenSaver, Portal, End };

    void holdX11(bool held);
    QWindow* window() const;
    void inhibit(Way way);
    void inhibitAnswered(QDBusPendingCallWatcher* call);
    void uninhibit(bool wait);

    QString application_;
    QString reason_;
    bool held_ = false;
    bool x11Held_ = false;
    WaylandIdleInhibitor* wayland_;
    // The way that last answered; the first tried on the next hold.
    Way way_ = Way::ScreenSaver;
    Way asking_ = Way::End;
    QDBusPendingCallWatcher* pending_ = nullptr;
    // What the service handed back, to let go with: a cookie or a request handle.
    std::optional<uint> cookie_;
    QString request_;
};
