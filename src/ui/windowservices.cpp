// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/windowservices.h"

#include "controls/contexthelp.h"
#include "controls/elasticpanel.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

QPoint CenteredPosition(QSize screen, QSize window)
{
    return {screen.width() / 2 - window.width() / 2, screen.height() / 2 - window.height() / 2};
}

void CenterForm(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    // The area left free by the desktop's panels, so that no part of the window lies
    // beneath one; without panels it is the whole screen.
    const QRect area = screen->availableGeometry();
    // The frame is what the user sees, so the frame is centred.
    const QRect frame = window->frameGeometry();
    const QPoint target = area.topLeft() + CenteredPosition(area.size(), frame.size());
    if (frame.top() != target.y()) {
        window->move(frame.left(), target.y());
    }
    if (window->frameGeometry().left() != target.x()) {
        window->move(target.x(), window->frameGeometry().top());
    }
}

void KeepOnTop(QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags() | Qt::WindowStaysOnTopHint;
    QWindow* handle = window->windowHandle();
    // Changing the hint makes some window systems (X11) re-create the native window
    // the next time it is shown, so a window that has it already is left alone.
    if (flags != window->windowFlags() ||
        (handle != nullptr && !handle->flags().testFlag(Qt::WindowStaysOnTopHint))) {
        // setWindowFlags() would re-create a shown window at once, which moves and
        // activates it; changing the hint on the native window does neither.
        window->overrideWindowFlags(flags);
        if (handle != nullptr) {
            handle->setFlags(flags);
        }
    }
    if (!window->isVisible()) {
        window->show();
    }
}

void ShowTagHelp(ElasticPanel* statusLine, QWidget* control)
{
    if (statusLine == nullptr || control == nullptr || Hwnd2TagText(control).isEmpty()) {
        return;
    }
    statusLine->setCaption(Hwnd2TagText(control));
}

void SetTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, control);
        }
        previous = control;
    }
}
