// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/contexthelp.h"

#include <QChildEvent>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

const char* const kTagProperty = "flickbinTag";
// How long a bubble stays up.
constexpr int kBubbleVisibleMs = 2000;

QWidget* ControlOf(QWidget* widget, const QWidget* window)
{
    for (QWidget* w = widget; w != nullptr && w != window; w = w->parentWidget()) {
        if (w->property(kTagProperty).isValid()) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

void SetTag(QWidget* control, const QString& text)
{
    control->setProperty(kTagProperty, text);
}

QString Hwnd2TagText(const QWidget* control)
{
    for (const QWidget* w = control; w != nullptr; w = w->parentWidget()) {
        const QVariant tag = w->property(kTagProperty);
        if (tag.isValid()) {
            return tag.toString();
        }
        if (w->isWindow()) {
            break;
        }
    }
    return {};
}

ContextHelp::ContextHelp(QWidget* window)
    : QObject(window)
    , window_(window)
    , bubbleTimer_(new QTimer(this))
    , hideTimer_(new QTimer(this))
{
    bubbleTimer_->setSingleShot(true);
    connect(bubbleTimer_, &QTimer::timeout, this, &ContextHelp::showBubble);
    hideTimer_->setSingleShot(true);
    hideTimer_->setInterval(kBubbleVisibleMs);
    connect(hideTimer_, &QTimer::timeout, this, &ContextHelp::hideBubble);
    watch(window);
}

void ContextHelp::setBubbleDelay(int milliseconds)
{
    bubbleDelay_ = qMax(0, milliseconds);
    if (bubbleDelay_ == 0) {
        hideBubble();
    }
}

void ContextHelp::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QObject* child : widget->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w != nullptr && !w->isWindow()) {
            watch(w);
        }
    }
}

bool ContextHelp::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildPolished: {
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child != nullptr && !child->isWindow()) {
            child->removeEventFilter(this);
            watch(child);
        }
        break;
    }
    case QEvent::Enter:
    case QEvent::FocusIn: report(qobject_cast<QWidget*>(watched)); break;
    case QEvent::Leave:
        if (watched == current_) {
            // Coming back to the same control reports it again.
            current_ = nullptr;
            bubbleTimer_->stop();
        }
        break;
    case QEvent::ToolTip:
        // The bubble replaces the ordinary tooltip while bubble help is on.
        return bubbleDelay_ > 0;
    case QEvent::MouseButtonPress: hideBubble(); break;
    default: break;
    }
    return false;
}

void ContextHelp::report(QWidget* widget)
{
    QWidget* control = ControlOf(widget, window_);
    if (control == nullptr || control == current_) {
        return;
    }
    current_ = control;
    hideBubble();
    if (bubbleDelay_ > 0 && !Hwnd2TagText(control).isEmpty()) {
        bubbleTimer_->start(bubbleDelay_);
    }
    Q_EMIT help(control);
}

void ContextHelp::showBubble()
{
    if (current_ == nullptr || !current_->isVisible()) {
        return;
    }
    const QString text = Hwnd2TagText(current_);
    if (text.isEmpty()) {
        return;
    }
    if (bubble_ == nullptr) {
        bubble_ = new QLabel(window_, Qt::ToolTip | Qt::FramelessWindowHint);
        bubble_->setObjectName(QStringLiteral("bubbleHelp"));
        bubble_->setMargin(3);
        bubble_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border: 1px solid %2; }")
                                   .arg(bubbleColor_.name(), bubbleTextColor_.name()));
    }
    bubble_->setText(text);
    bubble_->adjustSize();
    bubble_->move(current_->mapToGlobal(QPoint(0, current_->height() + 2)));
    bubble_->show();
    hideTimer_->start();
}

void ContextHelp::hideBubble()
{
    bubbleTimer_->stop();
    hideTimer_->stop();
    if (bubble_ != nullptr) {
        bubble_->hide();
    }
}
