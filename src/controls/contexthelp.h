// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Context help: every control carries a help text, its tag, and the context-help
// control of a window tells the window which control the user is pointing at or
// working in, so that its status line can show that control's help text.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class QTimer;
class QLabel;

// Gives the control its help text (empty for none). Marks it as a control whose
// help the context-help control reports.
void SetTag(QWidget* control, const QString& text);

// The help text of the control, or of the nearest control that contains the given
// widget; empty when it has none.
QString Hwnd2TagText(const QWidget* control);

// The context-help control of a window: invisible, it watches the window's controls
// and reports the control under the pointer or with the keyboard focus.
class ContextHelp : public QObject
{
    Q_OBJECT

public:
    // Watches the window it is given, which is also its parent.
    explicit ContextHelp(QWidget* window);

    // How long the pointer rests on a control before its help appears as a bubble
    // beside it, in ms; 0 shows no bubbles.
    int bubbleDelay() const { return bubbleDelay_; }
    void setBubbleDelay(int milliseconds);

    QColor bubbleColor() const { return bubbleColor_; }
    QColor bubbleTextColor() const { return bubbleTextColor_; }

Q_SIGNALS:
    // The user is pointing at this control or has given it the focus.
    void help(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);
    void report(QWidget* widget);
    void showBubble();
    void hideBubble();

    QWidget* window_;
    QPointer<QWidget> current_;
    QTimer* bubbleTimer_;
    // One hide timer for the one bubble: each bubble restarts it, so an older
    // bubble's time never cuts a newer one short.
    QTimer* hideTimer_;
    QPointer<QLabel> bubble_;
    int bubbleDelay_ = 0;
    QColor bubbleColor_{255, 255, 224};
    QColor bubbleTextColor_{0, 0, 0};
};
