// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "book/markdelegate.h"

#include "book/entrymarks.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {

// The square of the marks: as wide as a line of the list is high.
int MarkWidth(const QStyleOptionViewItem& option)
{
    return option.fontMetrics.height();
}

// Draws at most one sign, the file's trouble going before the watched tick, and the bar
// independently of it. Everything is scaled from the square, so the marks follow the list's font.
void DrawMark(QPainter* painter, const QRect& square, const QModelIndex& index, const QColor& ink)
{
    // A role never set gives an invalid variant, which reads as 0, FilePresence::Unknown, and so
    // draws no sign.
    const auto presence = static_cast<FilePresence>(index.data(kPresenceRole).toInt());
    const bool watched = index.data(kWatchedRole).toBool();
    const QVariant shareData = index.data(kPlayedShareRole);
    const double share = shareData.isValid() ? shareData.toDouble() : -1.0;
    const QRect box = square.adjusted(3, 3, -3, -3);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A square 20 pixels wide leaves a box of 14 and a pen of 2; the pen never gets thinner than
    // 1.5.
    QPen pen(ink, qMax(1.5, box.width() / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    if (presence == FilePresence::Missing) {
        const QRect cross = box.adjusted(2, 2, -2, -2);
        painter->drawLine(cross.topLeft(), cross.bottomRight());
        painter->drawLine(cross.topRight(), cross.bottomLeft());
    } else if (presence == FilePresence::NotReachable) {
        painter->drawText(box, Qt::AlignCenter, QStringLiteral("?"));
    } else if (watched) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.15, box.top() + box.height() * 0.5);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.75);
        tick.lineTo(box.left() + box.width() * 0.9, box.top() + box.height() * 0.15);
        painter->drawPath(tick);
    }
    // A missing file shows its cross alone, even with a kept place. The question mark and the tick
    // can both have the bar under them.
    if (share >= 0.0 && presence != FilePresence::Missing) {
        // A thin bar along the square's foot: its outline, filled as far as was played.
        const QRectF bar(box.left(), box.bottom() - 2.0, box.width(), 3.0);
        painter->setPen(QPen(ink, 1.0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bar);
        painter->fillRect(QRectF(bar.left(), bar.top(), bar.width() * qBound(0.0, share, 1.0), bar.height()),
                          ink);
    }
    // The view goes on using this painter, so the pen, brush and antialiasing set above must not
    // reach the title.
    painter->restore();
}

} // namespace

MarkDelegate::MarkDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// The order matters: background over the full row, then the marks, then the item in a rectangle
// moved clear of them, so that its own drawing doesn't cover the square.
void MarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The row's background under the square too, then the item beside it.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    const int mark = MarkWidth(option);
    const QRect square(option.rect.left(), option.rect.top(), mark, option.rect.height());
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const auto presence = static_cast<FilePresence>(index.data(kPresenceRole).toInt());
    const bool greyed = presence == FilePresence::Missing || presence == FilePresence::NotReachable;
    if (greyed) {
        const QColor grey = option.palette.color(QPalette::Disabled, QPalette::Text);
        item.palette.setColor(QPalette::Text, grey);
        // A selected row's title is drawn in HighlightedText, so both roles are greyed. setColor
        // without a group sets the colour for active and inactive windows alike.
        item.palette.setColor(QPalette::HighlightedText,
                              option.palette.color(QPalette::Disabled, QPalette::HighlightedText));
    }
    // Read after the greying, so the marks take the same colour as the title.
    const QColor ink = item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    DrawMark(painter, square, index, ink);
    // setLeft keeps the right edge, so the item narrows: 200 pixels with a mark of 16 leave 184
    // for the title.
    item.rect.setLeft(item.rect.left() + mark);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
}

QSize MarkDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width grows by what paint takes for the square; without it a title that just fits would
    // be cut short.
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    // As high as a title alone: the list shows as many rows as it always did.
    return {size.width() + MarkWidth(option), size.height()};
}
