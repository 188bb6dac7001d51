// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// The player window in full screen: the picture fills the screen, and the tool row
// and the play bar hide while the clip plays and the pointer rests.

#include "controls/toolbutton.h"
#include "controls/twips.h"
#include "controls/videowindow.h"
#include "player/movies.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

namespace {

bool IsWithin(const QWindow* window, const QWindow* top)
{
    for (; window != nullptr; window = window->parent()) {
        if (window == top) {
            return true;
        }
    }
    return false;
}

} // namespace

void movies::setShowingFullScreen(bool on)
{
    if (on == fullScreen_) {
        return;
    }
    if (on) {
        stateBeforeFullScreen_ = windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen);
        geometryBeforeFullScreen_ = geometry();
        fullScreen_ = true;
        MCIWnd1_->setFilling(true);
        // The tool row lies over the picture while it shows.
        for (ToolButton* button : CUAToolButtons_) {
            button->raise();
        }
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
        MCIWnd1_->setGeometry(rect());
        watchPointer(true);
        lastPointer_ = QCursor::pos();
        setChromeShown(true);
        chromeTimer_->start();
        return;
    }
    fullScreen_ = false;
    chromeTimer_->stop();
    watchPointer(false);
    unsetCursor();
    setChromeShown(true);
    MCIWnd1_->setFilling(false);
    MCIWnd1_->move(Twips(120), Twips(600));
    setWindowState(stateBeforeFullScreen_);
    if (!(stateBeforeFullScreen_ & Qt::WindowMaximized)) {
        setGeometry(geometryBeforeFullScreen_);
    }
}

void movies::watchPointer(bool watch)
{
    // The pointer's moves reach the window-system window under it: the player's own, or
    // one of a control's (the picture's, which its render thread draws on, and those
    // beside it), which may be made only once a clip shows. All of them are heard.
    if (watch) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

void movies::setChromeShown(bool shown)
{
    for (ToolButton* button : CUAToolButtons_) {
        button->setVisible(shown);
    }
    MCIWnd1_->setChromeVisible(shown);
}

void movies::pointerMoved()
{
    unsetCursor();
    setChromeShown(true);
    chromeTimer_->start();
}

void movies::chromeIdle()
{
    if (!fullScreen_) {
        return;
    }
    setCursor(Qt::BlankCursor);
    if (MCIWnd1_->isPlaying()) {
        setChromeShown(false);
    }
}

bool movies::eventFilter(QObject* watched, QEvent* event)
{
    // Every move of the pointer over the window reaches one of its window-system
    // windows, whichever control is under it. A move that does not move (a control shown or
    // hidden under a resting pointer) is not the user's.
    if (fullScreen_ && event->type() == QEvent::MouseMove && watched->isWindowType() &&
        IsWithin(static_cast<QWindow*>(watched), windowHandle())) {
        const QPointF at = static_cast<QMouseEvent*>(event)->globalPosition();
        if (at != lastPointer_) {
            lastPointer_ = at;
            pointerMoved();
        }
    }
    return QWidget::eventFilter(watched, event);
}
