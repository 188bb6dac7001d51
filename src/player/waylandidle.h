// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

struct wl_proxy;

// Holds the compositor's idle inhibitor (zwp_idle_inhibit_manager_v1) on a window's
// surface while held, where Qt runs on Wayland: compositors without the desktop's
// screen saver service (sway and the other wlroots ones) only keep the screen on so.
// Elsewhere it does nothing and loads nothing. libwayland-client is not linked: it is
// looked up when first held on Wayland, where Qt's platform plugin has loaded it.
class WaylandIdleInhibitor : public QObject
{
    Q_OBJECT

public:
    explicit WaylandIdleInhibitor(QObject* parent = nullptr);
    ~WaylandIdleInhibitor() override;

    // Holds the inhibitor on this window's surface, or lets it go. A window not shown
    // yet, or hidden, holds it from when its surface is shown.
    void setHeld(QWindow* window, bool held);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void inhibit();
    void release();

    QPointer<QWindow> window_;
    bool held_ = false;
    wl_proxy* inhibitor_ = nullptr;
};
