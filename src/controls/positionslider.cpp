// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/positionslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// A wheel's notch in eighths of a degree; finer wheels and touch pads send parts of it.
constexpr int kWheelNotch = 120;

} // namespace

int JumpToClickStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                QStyleHintReturn* returnData) const
{
    if (hint == SH_Slider_AbsoluteSetButtons) {
        return Qt::LeftButton;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

PositionSlider::PositionSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setMouseTracking(true);
}

void PositionSlider::setMarks(const QList<int>& marks)
{
    marks_ = marks;
    update();
}

void PositionSlider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (marks_.isEmpty() || maximum() <= minimum()) {
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const int span = qMax(1, groove.width() - handle.width());
    for (const int mark : std::as_const(marks_)) {
        const int x = groove.x() + handle.width() / 2 +
                      QStyle::sliderPositionFromValue(minimum(), maximum(), mark, span, option.upsideDown);
        painter.drawLine(x, groove.top(), x, groove.bottom());
    }
}

void PositionSlider::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (isSliderDown()) {
        return;
    }
    const QPoint angle = event->angleDelta();
    // Up, or to the right, is forward.
    int delta = angle.y() != 0 ? angle.y() : -angle.x();
    if (event->inverted()) {
        delta = -delta;
    }
    wheelDelta_ += delta;
    const int notches = wheelDelta_ / kWheelNotch;
    wheelDelta_ -= notches * kWheelNotch;
    if (notches != 0 && wheeled) {
        wheeled(notches);
    }
}

void PositionSlider::mouseMoveEvent(QMouseEvent* event)
{
    QSlider::mouseMoveEvent(event);
    if (hovered) {
        hovered(event->globalPosition().toPoint(),
                isSliderDown() ? sliderPosition() : valueAt(event->position().toPoint().x()));
    }
}

void PositionSlider::leaveEvent(QEvent* event)
{
    QToolTip::hideText();
    QSlider::leaveEvent(event);
}

int PositionSlider::valueAt(int x) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x - handle.width() / 2 - groove.x(),
                                           qMax(1, span), option.upsideDown);
}
