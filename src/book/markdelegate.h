// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStyledItemDelegate>

// Draws an entry of the book's list with its marks in a small square before the title
// (the title's text is the item's own, unchanged): a tick for watched, a thin bar of the
// share played for a kept place, a cross for a missing file and a question mark for one
// that did not answer, whose title is greyed. The marks come from the item's roles
// (entrymarks.h).
class MarkDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MarkDelegate(QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
