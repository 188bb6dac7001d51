// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controls/elasticpanel.h"

#include <QPainter>

ElasticPanel::ElasticPanel(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ElasticPanel::setBackColor(const QColor& color)
{
    if (color == backColor_) {
        return;
    }
    backColor_ = color;
    update();
}

void ElasticPanel::setCaption(const QString& caption)
{
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    update(captionBand());
}

void ElasticPanel::setBevel(const Bevel& bevel)
{
    bevel_ = bevel;
    update();
}

QRect ElasticPanel::captionBand() const
{
    int top = 0;
    for (const QObject* child : children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget != nullptr && !widget->isWindow() && widget->isVisibleTo(this)) {
            top = qMax(top, widget->geometry().bottom() + 1);
        }
    }
    return {0, top, width(), qMax(0, height() - top)};
}

void ElasticPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), backColor_);
    if (bevel_.width > 0) {
        painter.setPen(QPen(bevel_.color, bevel_.width));
        const int inset = bevel_.width / 2;
        painter.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
    }
    if (caption_.isEmpty()) {
        return;
    }
    const QRect band = captionBand().adjusted(4, 0, -4, 0);
    if (band.height() <= 0) {
        return;
    }
    // Light text on a dark panel, dark text on a light one, whatever colour it has.
    painter.setPen(backColor_.lightness() < 128 ? Qt::white : Qt::black);
    QFont font = painter.font();
    if (QFontMetrics(font).height() > band.height()) {
        font.setPixelSize(qMax(8, band.height() - 2));
        painter.setFont(font);
    }
    const QString text = painter.fontMetrics().elidedText(caption_, Qt::ElideRight, band.width());
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, text);
}
